/*
 * Creates one download window per transfer, parented to the given widget. Each begin replaces the
 * previous window, which is then destroyed, and the end calls do nothing when no transfer of that
 * kind has begun.
 */
#include "app/WindowTransferView.h"

#include "app/TFrmDownload.h"
#include "app/TFrmDownloadFTP.h"

namespace app {

WindowTransferView::WindowTransferView(QWidget* parent)
    : m_parent(parent) {}

WindowTransferView::~WindowTransferView() = default;

core::HttpTransferEvents WindowTransferView::httpBegins(const core::HttpFetch& fetch) {
    // Assigning the new window destroys the one from the previous HTTP transfer.
    m_http = std::make_unique<TFrmDownload>(m_parent);
    return m_http->begin(fetch.fileName);
}

void WindowTransferView::httpEnds() {
    if (m_http)
        m_http->end();
}

core::FtpTransferEvents WindowTransferView::ftpBegins(const core::FtpRequest& request) {
    m_ftp = std::make_unique<TFrmDownloadFTP>(m_parent);
    return m_ftp->begin(request.ARQUIVO);
}

void WindowTransferView::ftpEnds() {
    if (m_ftp)
        m_ftp->end();
}

// "Conectado ao servidor" stays long enough to be read.
std::chrono::milliseconds WindowTransferView::ftpConnectedPause() const {
    return std::chrono::seconds(1);
}

} // namespace app
