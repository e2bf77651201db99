/*
 * Strict conversions of text to numbers and Booleans, each throwing ConversionError that quotes
 * the text as given, plus the catalogue's number format.
 */
#include "core/support/TextConversion.h"

#include "core/support/Error.h"

#include <QLocale>
#include <cmath>

namespace core {
namespace {

QLocale plainNumbers() {
    QLocale locale = QLocale::c();
    // The C locale takes only "." as the decimal point. With this option it also refuses group
    // separators, so "1,000" fails.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

int toInteger(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return value;
}

qint64 toInteger64(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return value;
}

bool toBoolean(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = plainNumbers().toDouble(word, &ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor booleano válido").arg(text));
    // Any number is accepted: "0.0" gives false, "2" and "-1" give true, and "yes" throws.
    return number != 0;
}

double toFloat(const QString& text) {
    bool ok = false;
    const double value = plainNumbers().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        throw ConversionError(
            QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
    return value;
}

QString formatNumber(double value) {
    // Whole values below 1e15 fit a qint64 and print without decimals, so 3.0 gives "3". Others
    // use 15 significant digits: 2.5 gives "2.5", 1e15 gives "1e+15".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

} // namespace core
