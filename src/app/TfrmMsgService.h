#pragma once

#include "platform/Processes.h"

#include <QString>
#include <QWidget>
#include <optional>

class QPlainTextEdit;
class QProgressBar;

namespace app {

// The window that shows a service batch file at work: a bar that keeps
// moving while the command interpreter runs, and its output once it has
// ended. It has no title-bar buttons and cannot be closed by the user; whoever
// shows it destroys it.
class TfrmMsgService : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMsgService(QWidget* parent = nullptr);

    QProgressBar* EvGauge1;
    QPlainTextEdit* Memo3;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Runs the command hidden and shows what it wrote (code page 850, the lines
// of our own programs UTF-8) in memo, the gauge moving on every 100 ms
// meanwhile and full at the end. Returns the output; nullopt when the
// command could not be started.
std::optional<QString> ExecutaDosNoMemo(const platform::ProcessLaunch& command,
                                        QPlainTextEdit* memo, QProgressBar* gauge);

} // namespace app
