#pragma once

#include "core/transfer/BarScale.h"
#include "core/transfer/TdmDownload.h"

#include <QDateTime>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;

namespace app {

// The HTTP download window: the view of one file's transfer, with a header,
// a status panel showing percentage and speed, and a progress bar. It has no
// cancel button and cannot be closed while the file arrives.
class TFrmDownload : public QWidget {
    Q_OBJECT
public:
    explicit TFrmDownload(QWidget* parent = nullptr);
    ~TFrmDownload() override;

    // Shows the window, with the hourglass, for the transfer of fileName;
    // the events returned move its bar and status.
    core::HttpTransferEvents begin(const QString& fileName);
    // The transfer is over: the window closes.
    void end();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class WaitCursor;

    void progressBegin(qint64 total);
    void progress(qint64 received);
    void progressEnd();

    QDateTime iniDow;
    QLabel* m_header;
    QLabel* m_status;
    QProgressBar* m_bar;
    qint64 m_total = 0; // the bar's total in bytes
    core::BarScale m_scale;
    std::unique_ptr<WaitCursor> m_cursor;
};

} // namespace app
