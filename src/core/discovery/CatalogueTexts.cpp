#include "core/discovery/CatalogueTexts.h"

#include "core/support/TextConversion.h"

namespace core {
namespace {

// The module list shows these for every row: written by hand, they cost a
// fraction of a date format's parsing.
char16_t* writeTwoDigits(char16_t* out, int value) {
    *out++ = char16_t(u'0' + value / 10);
    *out++ = char16_t(u'0' + value % 10);
    return out;
}

QString textOf(const char16_t* begin, const char16_t* end) {
    return QString(reinterpret_cast<const QChar*>(begin), end - begin);
}

// "DD/MM/YYYY"; a year of other than four digits goes through the format.
QString dateText(QDate date, QStringView after = {}) {
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return date.toString(QStringLiteral("dd/MM/yyyy")) + after;
    char16_t text[32];
    char16_t* out = writeTwoDigits(text, day);
    *out++ = u'/';
    out = writeTwoDigits(out, month);
    *out++ = u'/';
    out = writeTwoDigits(out, year / 100);
    out = writeTwoDigits(out, year % 100);
    out = std::copy(after.utf16(), after.utf16() + after.size(), out);
    return textOf(text, out);
}

// "HH:MM" or "HH:MM:SS", at most 9 characters at out.
char16_t* writeTime(char16_t* out, QTime time, bool withSeconds) {
    out = writeTwoDigits(out, time.hour());
    *out++ = u':';
    out = writeTwoDigits(out, time.minute());
    if (withSeconds) {
        *out++ = u':';
        out = writeTwoDigits(out, time.second());
    }
    return out;
}

} // namespace

QString webDateTimeText(const CatalogueRecord& record) {
    char16_t time[8] = {u' '};
    const char16_t* end = writeTime(time + 1, record.hora.value_or(QTime(0, 0)), false);
    return dateText(record.data.value_or(CatalogueRecord::kZeroDate),
                    QStringView(time, end - time));
}

QString sizeText(const CatalogueRecord& record, const QLocale& locale) {
    const auto text = [&record](const QLocale& grouped) -> QString {
        return grouped.toString(record.tamanho.value_or(0), 'f', 2) + QStringLiteral("Kb");
    };
    // Changing a locale's options copies it: only when it omits the groups.
    if (!(locale.numberOptions() & QLocale::OmitGroupSeparator))
        return text(locale);
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return text(grouped);
}

QString uploadDateText(const CatalogueRecord& record) {
    if (record.hasUploadTime())
        return dateText(record.dataHoraUpload.date());
    return dateText(record.data.value_or(CatalogueRecord::kZeroDate));
}

QString storedDateText(const CatalogueRecord& record) {
    return record.data ? dateText(*record.data) : QString();
}

QString storedTimeText(const CatalogueRecord& record) {
    if (!record.hora)
        return QString();
    char16_t text[8];
    return textOf(text, writeTime(text, *record.hora, true));
}

QString storedSizeText(const CatalogueRecord& record) {
    return record.tamanho ? formatNumber(*record.tamanho) : QString();
}

} // namespace core
