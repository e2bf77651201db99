#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace core {

// The elapsed time of an FTP retrieval in seconds, as the FTP window reckons
// it: the time within one day, whose whole seconds are held in 16 bits.
double ftpElapsedSeconds(qint64 elapsedMs);

// The whole seconds still to go at the given average speed (KB/s), held in
// 16 bits.
quint16 ftpRemainingSeconds(qint64 maximum, qint64 bytes, double averageSpeed);

// "Download Velocidade : " + the speed as "0.00 KB/s" in the locale + "; " +
// "Tempo Restante " and the remaining time as "%2d:%2d:%2d" (empty while the
// speed is 0).
QString ftpSpeedText(double averageSpeed, qint64 maximum, qint64 bytes, const QLocale& locale);

// The bar's maximum when the data transfer begins: the size announced then,
// or else the one the SIZE command gave.
qint64 ftpBarMaximum(qint64 announced, quint32 bytesToTransfer);

// The speed and time shown while one FTP retrieval runs: the start time and
// the average speed carried from one progress report to the next.
class FtpWorkMeter {
public:
    void workBegin(qint64 maximum, const QDateTime& now);
    // The status text for the bytes moved so far.
    QString work(qint64 bytes, const QDateTime& now, const QLocale& locale);
    void workEnd();

    qint64 maximum() const { return m_maximum; }

private:
    QDateTime STime;
    double m_averageSpeed = 0;
    qint64 m_maximum = 0;
};

inline constexpr const char* kFtpTransferFinished = "Transferência Completada.";
inline constexpr const char* kFtpDisconnected = "Desconectado.";

} // namespace core
