/*
 * Builds the status line shown while an FTP retrieval runs. It folds the elapsed time into one day
 * and wraps its whole seconds to 16 bits, derives an average speed in KB/s, and formats it with
 * the remaining time as hours:minutes:seconds. FtpWorkMeter keeps the start time and maximum that
 * workBegin sets. Each work call recomputes the speed from the bytes so far and formats it.
 * workEnd zeroes the speed. workBegin must come first, since work measures from STime.
 */
#include "core/transfer/FtpProgress.h"

#include <cmath>

namespace core {
namespace {

constexpr qint64 kMsPerDay = 24LL * 3600 * 1000;

// fmod keeps the sign of its argument, so a negative remainder is shifted up: -1 gives 65535, and
// 70000 gives 4464.
quint16 wrapTo16Bits(double wholeNumber) {
    double wrapped = std::fmod(wholeNumber, 65536.0);
    if (wrapped < 0)
        wrapped += 65536.0;
    return static_cast<quint16>(wrapped);
}

QString twoWide(int value) {
    return QStringLiteral("%1").arg(value, 2);
}

} // namespace

double ftpElapsedSeconds(qint64 elapsedMs) {
    // Negative elapsed time counts as 0. 86,400,500 ms gives 500 ms within the day, so 0.5 s;
    // 70,000,250 ms gives 70000 whole seconds, held as 4464, so 4464.25.
    const qint64 withinDay = std::max<qint64>(elapsedMs, 0) % kMsPerDay;
    const qint64 wholeSeconds = withinDay / 1000;
    const quint16 held = wrapTo16Bits(static_cast<double>(wholeSeconds));
    return static_cast<double>(withinDay % 1000) / 1000.0 + held;
}

quint16 ftpRemainingSeconds(qint64 maximum, qint64 bytes, double averageSpeed) {
    // Example: 2,097,152 bytes left at 512 KB/s is 2048 KB / 512 = 4 seconds. ftpSpeedText calls
    // this only with a positive speed.
    return wrapTo16Bits(std::trunc(static_cast<double>(maximum - bytes) / 1024.0 / averageSpeed));
}

QString ftpSpeedText(double averageSpeed, qint64 maximum, qint64 bytes, const QLocale& locale) {
    QString time;
    if (averageSpeed > 0) {
        const quint16 r = ftpRemainingSeconds(maximum, bytes, averageSpeed);
        // twoWide pads with spaces, not zeros: r = 3725 gives 3725/3600 = 1, 62 % 60 = 2 and 5, so
        // " 1: 2: 5".
        time = QStringLiteral("Tempo Restante ") + twoWide(r / 3600) + QLatin1Char(':') +
               twoWide((r / 60) % 60) + QLatin1Char(':') + twoWide(r % 60);
    }
    QLocale ungrouped = locale;
    // Grouping is dropped, so 1234.5 reads "1234.50" in a locale that would group it.
    ungrouped.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return QStringLiteral("Download Velocidade : ") + ungrouped.toString(averageSpeed, 'f', 2) +
           QStringLiteral(" KB/s; ") + time;
}

qint64 ftpBarMaximum(qint64 announced, quint32 bytesToTransfer) {
    return announced > 0 ? announced : static_cast<qint64>(bytesToTransfer);
}

void FtpWorkMeter::workBegin(qint64 maximum, const QDateTime& now) {
    STime = now;
    m_maximum = maximum;
    m_averageSpeed = 0;
}

QString FtpWorkMeter::work(qint64 bytes, const QDateTime& now, const QLocale& locale) {
    const double t = ftpElapsedSeconds(STime.msecsTo(now));
    // At the very start t is 0, so the speed keeps its last value, which is 0 right after
    // workBegin.
    if (t > 0)
        m_averageSpeed = static_cast<double>(bytes) / 1024.0 / t;
    return ftpSpeedText(m_averageSpeed, m_maximum, bytes, locale);
}

void FtpWorkMeter::workEnd() {
    m_averageSpeed = 0;
}

} // namespace core
