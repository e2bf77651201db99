#pragma once

#include "core/shell/UpdaterConfig.h"
#include "core/transfer/BarScale.h"
#include "core/transfer/FtpProgress.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace core {
class Error;
struct FtpTransferEvents;
} // namespace core

namespace app {

// The FTP download window, shown modally for one file: 500 ms after it
// appears it logs in to the download server's FTP host, moves the previous
// local copy aside, fetches the file with speed and remaining time, and
// closes itself. "Cancelar Download" stops the transfer. A failure to connect
// goes to the application's error handler; a failed fetch shows nothing.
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
    std::function<void(const core::Error&)> onFailure;

    void setPassive(bool passive) { m_passive = passive; }

    // The user cannot close the window: it closes itself when done.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DOWNLOAD_ARQUIVO();
    void reportFailure(const core::Error& error);
    core::FtpTransferEvents events();
    void workBegin(qint64 maximum);
    void work(qint64 bytes);
    void workEnd();
    void cancelClicked();

    core::UpdaterConfig m_config;
    bool m_passive = false;
    bool m_cancelled = false;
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
