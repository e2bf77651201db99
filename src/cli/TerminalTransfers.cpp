/*
 * Runs one HTTP or FTP download with its progress drawn on a TerminalProgress line, feeding the
 * transfer's begin, progress and end events into the texts the download windows use. Both
 * functions end the line on success and on core::Error, rethrowing the error, so later output
 * starts on a fresh line.
 */
#include "cli/TerminalTransfers.h"

#include "cli/TerminalProgress.h"
#include "core/support/Error.h"
#include "core/transfer/FtpProgress.h"
#include "core/transfer/HttpProgress.h"
#include "core/transfer/TdmDownload.h"

#include <QDateTime>
#include <QLocale>

namespace cli {

void downloadHttp(const QString& url, const QString& path, const core::ProxySettings& proxy,
                  TerminalProgress& line) {
    // Captured by reference in the callbacks below; they are only used within this call, while
    // DownloadHTTP runs.
    QDateTime iniDow;
    qint64 total = 0;
    core::TdmDownload dm;
    dm.vServidorProxy = proxy.server;
    dm.vPortaProxy = proxy.port;
    dm.vUsuarioProxy = proxy.user;
    dm.vSenhaProxy = proxy.password;
    dm.events.begin = [&](qint64 announced) {
        total = announced;
        iniDow = QDateTime::currentDateTime();
    };
    dm.events.progress = [&](qint64 received) {
        const qint64 seconds = iniDow.secsTo(QDateTime::currentDateTime());
        line.show(core::httpProgressText(received, total, seconds, QLocale()));
    };
    dm.events.end = [&] {
        line.show(QString::fromUtf8(core::kHttpDownloadFinished), true);
    };
    try {
        dm.DownloadHTTP(url, path);
    } catch (const core::Error&) {
        line.finish();
        throw;
    }
    line.finish();
}

core::FtpResult downloadFtp(const core::FtpRequest& request, const core::UpdaterConfig& config,
                            TerminalProgress& line) {
    core::FtpWorkMeter meter;
    core::FtpTransferEvents events;
    events.workBegin = [&](qint64 maximum) {
        meter.workBegin(maximum, QDateTime::currentDateTime());
    };
    events.work = [&](qint64 bytes) {
        line.show(meter.work(bytes, QDateTime::currentDateTime(), QLocale()));
    };
    events.workEnd = [&] {
        line.show(QString::fromUtf8(core::kFtpTransferFinished), true);
    };
    core::FtpDownload ftp(config, events);
    ftp.connectedPause = {};
    try {
        // The result is returned whatever its outcome; only a thrown core::Error reaches the
        // catch.
        const core::FtpResult result = ftp.run(request);
        line.finish();
        return result;
    } catch (const core::Error&) {
        line.finish();
        throw;
    }
}

} // namespace cli
