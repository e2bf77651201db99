#include "core/discovery/CatalogueTexts.h"

namespace core {

QString webDateTimeText(const CatalogueRecord& record) {
    return record.data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
           record.hora.toString(QStringLiteral("HH:mm"));
}

QString sizeText(const CatalogueRecord& record, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(record.tamanho, 'f', 2) + QStringLiteral("Kb");
}

QString uploadDateText(const CatalogueRecord& record) {
    if (record.hasUploadTime())
        return record.dataHoraUpload.date().toString(QStringLiteral("dd/MM/yyyy"));
    return webDateTimeText(record).left(10);
}

} // namespace core
