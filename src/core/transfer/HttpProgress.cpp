#include "core/transfer/HttpProgress.h"

#include <cmath>

namespace core {
namespace {

// The figures are kept in ten-thousandths (rounded to four decimals) and shown
// with two, rounding half up as the display format does.
QString withTwoDecimals(qint64 tenThousandths, const QLocale& locale) {
    const qint64 hundredths = (tenThousandths + 50) / 100;
    return locale.toString(static_cast<double>(hundredths) / 100.0, 'f', 2);
}

} // namespace

qint64 roundHalfEven(double x) {
    return std::llrint(x);
}

QString httpProgressText(qint64 received, qint64 total, qint64 seconds, const QLocale& locale) {
    const qint64 kb = roundHalfEven(static_cast<double>(received) / 1024.0);
    const qint64 totalKb = roundHalfEven(static_cast<double>(total) / 1024.0);
    const qint64 percent = totalKb == 0 ? 0
                                        : roundHalfEven(static_cast<double>(kb) * 100.0 /
                                                        static_cast<double>(totalKb) * 10000.0);
    const qint64 speed =
        seconds > 0
            ? roundHalfEven(static_cast<double>(kb) / static_cast<double>(seconds) * 10000.0)
            : 0;
    return QStringLiteral("Baixando Atualizações - ") + withTwoDecimals(percent, locale) +
           QStringLiteral("% - ") + withTwoDecimals(speed, locale) + QStringLiteral("K/s");
}

} // namespace core
