#pragma once

#include "core/transfer/FileFetcher.h"

#include <memory>

class QWidget;

namespace app {

class TFrmDownload;
class TFrmDownloadFTP;

// The window's view of the update's transfers: the HTTP and FTP download
// windows, one per file, over the main window. The last one stays (closed)
// until the next transfer.
class WindowTransferView : public core::TransferView {
public:
    explicit WindowTransferView(QWidget* parent = nullptr);
    ~WindowTransferView() override;

    core::HttpTransferEvents httpBegins(const core::HttpFetch& fetch) override;
    void httpEnds() override;
    core::FtpTransferEvents ftpBegins(const core::FtpRequest& request) override;
    void ftpEnds() override;
    std::chrono::milliseconds ftpConnectedPause() const override;

    TFrmDownload* httpWindow() const { return m_http.get(); }
    TFrmDownloadFTP* ftpWindow() const { return m_ftp.get(); }

private:
    QWidget* m_parent;
    std::unique_ptr<TFrmDownload> m_http;
    std::unique_ptr<TFrmDownloadFTP> m_ftp;
};

} // namespace app
