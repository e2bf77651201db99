#pragma once

#include <QString>

namespace core {

// Strict conversions of setting and catalogue texts. Each raises a
// ConversionError naming the text when it does not read as the type.
int toInteger(const QString& text);
qint64 toInteger64(const QString& text);
// A number (true when not 0) or the words true and false in any letter case.
bool toBoolean(const QString& text);
// A number with "." as the decimal point.
double toFloat(const QString& text);

// A number the way the catalogue shows it: whole numbers without a decimal
// part, others with the digits they need.
QString formatNumber(double value);

} // namespace core
