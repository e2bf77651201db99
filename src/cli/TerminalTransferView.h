#pragma once

#include "core/transfer/FileFetcher.h"
#include "core/transfer/FtpProgress.h"

#include <QDateTime>

namespace cli {

class TerminalProgress;

// The transfers as the tool shows them: the download windows' progress
// texts on a terminal line instead of a window.
class TerminalTransferView : public core::TransferView {
public:
    explicit TerminalTransferView(TerminalProgress& line)
        : m_line(line) {}

    core::HttpTransferEvents httpBegins(const core::HttpFetch& fetch) override;
    void httpEnds() override;
    core::FtpTransferEvents ftpBegins(const core::FtpRequest& request) override;
    void ftpEnds() override;

private:
    TerminalProgress& m_line;
    QDateTime m_httpStart;
    qint64 m_httpTotal = 0;
    core::FtpWorkMeter m_meter;
};

} // namespace cli
