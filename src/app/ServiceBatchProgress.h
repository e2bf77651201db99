#pragma once

#include "core/schedule/ServiceBatchRun.h"

#include <QString>
#include <chrono>
#include <memory>

namespace app {

class TfrmMsgService;

// Runs the service batch files through the program folder's command
// interpreter in the progress window (TfrmMsgService), which stays a moment
// after the run so that its output can be read, and until the output has
// been judged.
class ServiceBatchProgress : public core::BatchFileRunner {
public:
    explicit ServiceBatchProgress(QString programFolder);
    ~ServiceBatchProgress() override;

    std::optional<QString> run(const QString& batchFile) override;
    void finish() override;

    // Test seam: how long the window stays after the run (a second).
    static void setPause(std::chrono::milliseconds pause);

private:
    QString m_programFolder;
    std::unique_ptr<TfrmMsgService> m_window;
};

} // namespace app
