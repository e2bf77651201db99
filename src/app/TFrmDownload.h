#pragma once

#include "core/transfer/BarScale.h"

#include <QDateTime>
#include <QWidget>
#include <exception>
#include <functional>

class QLabel;
class QProgressBar;

namespace app {

// The HTTP download window: one file, fetched when the window is first shown,
// with a header, a status panel showing percentage and speed, and a progress
// bar. It has no cancel button and cannot be closed while the file arrives.
// Every failure, ours or not, is shown through the application's error
// handler and never reaches the caller, who looks for the file afterwards.
class TFrmDownload : public QWidget {
    Q_OBJECT
public:
    explicit TFrmDownload(QWidget* parent = nullptr);

    QString tLinkArquivo;
    QString tLocalArquivo;
    QString tNomeArquivo;
    QString tServidorProxy;
    QString tPortaProxy;
    QString tUsuarioProxy;
    QString tSenhaProxy;
    // Where a failure goes instead of the application's error handler, when
    // the caller reports it itself.
    std::function<void(const std::exception&)> onFailure;

    // Showing the window the first time runs the whole transfer before the
    // call that shows it returns.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The transfer itself; tests stand in one that fails.
    virtual void download();

private:
    void runTransfer();
    void reportFailure(const std::exception_ptr& failure);
    void progressBegin(qint64 total);
    void progress(qint64 received);
    void progressEnd();

    QDateTime iniDow;
    QLabel* m_header;
    QLabel* m_status;
    QProgressBar* m_bar;
    qint64 m_total = 0; // the bar's total in bytes
    core::BarScale m_scale;
    bool m_started = false;
    bool m_running = false;
};

} // namespace app
