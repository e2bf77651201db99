#pragma once

#include "core/transfer/BarScale.h"
#include "core/transfer/FtpDownload.h"
#include "core/transfer/FtpProgress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace app {

// The FTP download window: the view of one file's transfer, shown modally.
// Half a second after it appears the session logs in to the download
// server's FTP host; the window shows the file with speed and remaining
// time, and the status panel whether the session went directly or through
// the proxy. "Cancelar Download" stops the transfer. The user cannot close
// it: it closes when the transfer is over.
class TFrmDownloadFTP : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDownloadFTP(QWidget* parent = nullptr);

    // Shows the window for the transfer of fileName and waits the half
    // second it shows before connecting; the events returned move its lines,
    // bar and panel, and ask for the cancellation.
    core::FtpTransferEvents begin(const QString& fileName);
    // The transfer is over: the window closes.
    void end();

    void reject() override {}

private:
    core::FtpTransferEvents events();
    void workBegin(qint64 maximum);
    void work(qint64 bytes);
    void workEnd();
    void cancelClicked();

    bool m_cancelled = false;
    core::FtpWorkMeter m_meter;
    core::BarScale m_scale;
    QLabel* m_firstLine;
    QLabel* m_secondLine;
    QPushButton* m_cancel;
    QProgressBar* m_bar;
    QLabel* m_panel;
};

} // namespace app
