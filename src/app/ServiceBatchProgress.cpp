/*
 * Runs one batch file through the command interpreter, with its output and gauge in a new progress
 * window. The window stays open for a pause after the run and is kept until finish drops it. A new
 * run replaces any window still open.
 */
#include "app/ServiceBatchProgress.h"

#include "app/TfrmMsgService.h"
#include "platform/CommandInterpreter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace app {
namespace {

// One pause shared by every instance. setPause changes it for all later runs.
std::chrono::milliseconds& closingPause() {
    static std::chrono::milliseconds value{1000};
    return value;
}

// Waits with the windows responsive.
void waitFor(std::chrono::milliseconds duration) {
    // A local event loop, so the windows keep painting and answering during the pause.
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

ServiceBatchProgress::ServiceBatchProgress(QString programFolder)
    : m_programFolder(std::move(programFolder)) {}

ServiceBatchProgress::~ServiceBatchProgress() = default;

std::optional<QString> ServiceBatchProgress::run(const QString& batchFile) {
    m_window = std::make_unique<TfrmMsgService>();
    m_window->show();
    const std::optional<QString> output = ExecutaDosNoMemo(
        platform::batchFileLaunch(batchFile, m_programFolder), m_window->Memo3, m_window->EvGauge1);
    // Handles the events the run left queued before the pause, so the final output is painted
    // while the window waits.
    QCoreApplication::processEvents();
    waitFor(closingPause());
    return output;
}

void ServiceBatchProgress::finish() {
    m_window.reset();
}

void ServiceBatchProgress::setPause(std::chrono::milliseconds duration) {
    closingPause() = duration;
}

} // namespace app
