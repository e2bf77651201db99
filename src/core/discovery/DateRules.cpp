/*
 * Reads and writes the date texts that the discovery code compares. readDateText accepts only
 * "D/M/Y" digit groups and backs both DataValida and readDateTimeText. Periodo writes an elapsed
 * span as run-together digits, which isPositivePeriod tests without converting them to a number.
 */
#include "core/discovery/DateRules.h"

#include <QDate>
#include <QTime>
#include <algorithm>

namespace core {
namespace {

std::optional<QDate> readDateText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    bool okDay = false;
    bool okMonth = false;
    bool okYear = false;
    const int day = parts[0].toInt(&okDay);
    const int month = parts[1].toInt(&okMonth);
    int year = parts[2].toInt(&okYear);
    // toInt alone would accept signs and blanks such as "+5", so each part must also be one to
    // four ASCII digits.
    const bool digitsOnly = std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        return !part.isEmpty() && part.size() <= 4 &&
               std::all_of(part.begin(), part.end(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    });
    const qsizetype yearDigits = parts[2].size();
    if (!okDay || !okMonth || !okYear || !digitsOnly || parts[0].size() > 2 ||
        parts[1].size() > 2 || (yearDigits != 2 && yearDigits != 4))
        return std::nullopt;
    if (yearDigits == 2)
        year += 2000;
    // QDate rejects impossible days: "31/02/2024" passes the digit checks but gives nullopt here,
    // while "5/3/24" reads as 5 March 2024.
    const QDate date(year, month, day);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

QString Periodo(const QDateTime& dataVenc, const QDateTime& dataAtual) {
    const qint64 milliseconds = dataVenc.msecsTo(dataAtual);
    if (milliseconds < 0)
        return QStringLiteral("0");
    const qint64 seconds = milliseconds / 1000;
    // The fields are not padded: 1 day, 2 hours, 3 minutes and 4 seconds give "1234", and exactly
    // 10 days gives "10000".
    return QString::number(seconds / 86400) + QString::number(seconds % 86400 / 3600) +
           QString::number(seconds % 3600 / 60) + QString::number(seconds % 60);
}

bool isPositivePeriod(const QString& periodo) {
    // Only a nonzero digit marks a later instant, so "0" and "0000" both read as not positive.
    return std::any_of(periodo.begin(), periodo.end(),
                       [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
}

bool DataValida(const QString& strD) {
    return readDateText(strD.trimmed()).has_value();
}

std::optional<QDateTime> readDateTimeText(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;
    const auto date = readDateText(parts[0]);
    if (!date)
        return std::nullopt;
    QTime time(0, 0);
    if (parts.size() == 2) {
        // "H:mm:ss" is tried first; "7:05" fails it and is then read by "H:mm" as 07:05.
        time = QTime::fromString(parts[1], QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(parts[1], QStringLiteral("H:mm"));
        if (!time.isValid())
            return std::nullopt;
    }
    // Without time zone: the texts are wall-clock times, and a time skipped by
    // a daylight-saving change must still read back.
    return QDateTime(*date, time, Qt::UTC);
}

} // namespace core
