#pragma once

#include "core/settings/UpdaterConfig.h"
#include "core/transfer/BarScale.h"
#include "core/transfer/FtpDownload.h"
#include "core/transfer/FtpProgress.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace app {

// The FTP download window, shown modally for one file: 500 ms after it
// appears it logs in to the download server's FTP host, fetches the file with
// speed and remaining time, moves the previous local copy aside once the new
// one is complete, and closes itself. "Cancelar Download" stops the transfer. A failure to connect,
// and any failure that is not ours, goes to the application's error handler
// once the window has closed; a failed fetch shows nothing. The status panel
// and result() say whether the session went directly or through the proxy.
class TFrmDownloadFTP : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDownloadFTP(core::UpdaterConfig config, QWidget* parent = nullptr);

    QString ARQUIVO;
    QString CAMINHO; // ends with a separator
    QString FTP_SERVER;
    QString ftpServidorProxy;
    QString ftpPortaProxy;
    QString ftpUsuarioProxy;
    QString ftpSenhaProxy;
    // Where a failure to connect goes instead of the application's error
    // handler, when the caller reports it itself.
    std::function<void(const std::exception&)> onFailure;

    void setPassive(bool passive) { m_passive = passive; }
    // What the transfer ended with, once the window has closed after a
    // session that connected.
    const core::FtpResult& result() const { return m_result; }

    // The user cannot close the window: it closes itself when done.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    // The transfer itself; tests stand in one that fails.
    virtual core::FtpResult transfer(const core::FtpRequest& request);

private:
    void DOWNLOAD_ARQUIVO();
    void reportFailure(const std::exception& error);
    core::FtpTransferEvents events();
    void workBegin(qint64 maximum);
    void work(qint64 bytes);
    void workEnd();
    void cancelClicked();

    core::UpdaterConfig m_config;
    bool m_passive = false;
    bool m_cancelled = false;
    core::FtpResult m_result;
    core::FtpWorkMeter m_meter;
    core::BarScale m_scale;
    QTimer m_timer;
    QLabel* m_firstLine;
    QLabel* m_secondLine;
    QPushButton* m_cancel;
    QProgressBar* m_bar;
    QLabel* m_panel;
};

} // namespace app
