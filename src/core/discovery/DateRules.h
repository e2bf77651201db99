#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace core {

// The local date shown for a date-stamped module whose file is not found.
inline const QString kMissingDateText = QStringLiteral("01/01/1900 00:00");

// "0" when dataAtual is earlier than dataVenc; otherwise the whole days,
// hours, minutes and seconds from dataVenc to dataAtual written one after
// another without separators ("0000" for the same instant). The digits are
// positive as a number exactly when dataAtual is later; the day count has no
// upper bound, so callers read the text with isPositivePeriod, not as an int.
QString Periodo(const QDateTime& dataVenc, const QDateTime& dataAtual);
bool isPositivePeriod(const QString& periodo);

// Whether the text is a date under the program's date settings: day, month
// and year separated by "/" (a two-digit year is of this century).
bool DataValida(const QString& strD);

// A "DD/MM/YYYY HH:MM" text (seconds optional, time optional) read back as a
// date-time without time zone; nullopt when it is not one.
std::optional<QDateTime> readDateTimeText(const QString& text);

} // namespace core
