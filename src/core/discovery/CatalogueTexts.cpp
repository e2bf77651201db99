#include "core/discovery/CatalogueTexts.h"

#include "core/support/TextConversion.h"

namespace core {

QString webDateTimeText(const CatalogueRecord& record) {
    return record.data.value_or(CatalogueRecord::kZeroDate).toString(QStringLiteral("dd/MM/yyyy")) +
           QLatin1Char(' ') + record.hora.value_or(QTime(0, 0)).toString(QStringLiteral("HH:mm"));
}

QString sizeText(const CatalogueRecord& record, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(record.tamanho.value_or(0), 'f', 2) + QStringLiteral("Kb");
}

QString uploadDateText(const CatalogueRecord& record) {
    if (record.hasUploadTime())
        return record.dataHoraUpload.date().toString(QStringLiteral("dd/MM/yyyy"));
    return webDateTimeText(record).left(10);
}

QString storedDateText(const CatalogueRecord& record) {
    return record.data ? record.data->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString storedTimeText(const CatalogueRecord& record) {
    return record.hora ? record.hora->toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString storedSizeText(const CatalogueRecord& record) {
    return record.tamanho ? formatNumber(*record.tamanho) : QString();
}

} // namespace core
