/*
 * Turns transfer events into texts on the shared progress line. Each begin call returns callbacks
 * bound to this view, which record the HTTP start time and announced size or feed the FTP meter.
 * Each end call closes the line.
 */
#include "cli/TerminalTransferView.h"

#include "cli/TerminalProgress.h"
#include "core/transfer/HttpProgress.h"

#include <QLocale>

namespace cli {

core::HttpTransferEvents TerminalTransferView::httpBegins(const core::HttpFetch&) {
    core::HttpTransferEvents events;
    events.begin = [this](qint64 announced) {
        m_httpTotal = announced;
        m_httpStart = QDateTime::currentDateTime();
    };
    events.progress = [this](qint64 received) {
        const qint64 seconds = m_httpStart.secsTo(QDateTime::currentDateTime());
        m_line.show(core::httpProgressText(received, m_httpTotal, seconds, QLocale()));
    };
    events.end = [this] {
        // The completion text is forced past the 100 ms throttle so this final update is not
        // dropped.
        m_line.show(QString::fromUtf8(core::kHttpDownloadFinished), true);
    };
    return events;
}

void TerminalTransferView::httpEnds() {
    m_line.finish();
}

core::FtpTransferEvents TerminalTransferView::ftpBegins(const core::FtpRequest&) {
    core::FtpTransferEvents events;
    events.workBegin = [this](qint64 maximum) {
        m_meter.workBegin(maximum, QDateTime::currentDateTime());
    };
    events.work = [this](qint64 bytes) {
        m_line.show(m_meter.work(bytes, QDateTime::currentDateTime(), QLocale()));
    };
    events.workEnd = [this] {
        m_line.show(QString::fromUtf8(core::kFtpTransferFinished), true);
    };
    return events;
}

void TerminalTransferView::ftpEnds() {
    m_line.finish();
}

} // namespace cli
