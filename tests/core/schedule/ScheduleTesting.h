/*
 * Test doubles for the schedule tests. One is a notifier that keeps every notice it gets. The
 * other is a batch runner that sends a batch file through the platform's command interpreter from
 * a given folder and keeps each decoded output.
 */
#pragma once

#include "core/schedule/ServiceBatchRun.h"
#include "core/support/Notifier.h"
#include "platform/CommandInterpreter.h"
#include "platform/OemCodePage.h"

#include <QList>
#include <QStringList>

namespace schedule_testing {

struct RecordingNotifier : core::Notifier {
    void notify(const core::Notice& notice) override { notices.append(notice); }
    QStringList texts() const {
        QStringList result;
        for (const core::Notice& notice : notices)
            result.append(notice.text);
        return result;
    }
    QList<core::Notice> notices;
};

// Runs the batch files through the program folder's interpreter as the
// window does, without a window.
struct HeadlessBatchRunner : core::BatchFileRunner {
    explicit HeadlessBatchRunner(QString programFolder)
        : folder(std::move(programFolder)) {}

    std::optional<QString> run(const QString& batchFile) override {
        // The callback is empty because no window has to be kept responsive while the command
        // runs.
        const auto output =
            platform::captureOutput(platform::batchFileLaunch(batchFile, folder), [] {});
        // A run whose output could not be captured gives nullopt and adds nothing to outputs.
        if (!output)
            return std::nullopt;
        // Decoded from the interpreter's output encoding before it is kept, so outputs holds one
        // entry per captured run, in call order.
        outputs.append(platform::fromCommandOutput(*output));
        return outputs.last();
    }

    QString folder;
    QStringList outputs;
};

} // namespace schedule_testing
