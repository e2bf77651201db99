#pragma once

#include <QString>
#include <optional>

namespace core {

class Notifier;

// Runs a batch file through the system's command interpreter: the window
// shows its output and progress meanwhile, tests run it without a window.
class BatchFileRunner {
public:
    virtual ~BatchFileRunner() = default;
    // The interpreter's output as text; nullopt when it could not be started.
    virtual std::optional<QString> run(const QString& batchFile) = 0;
    // The output has been judged and any message shown: what the run showed
    // may go.
    virtual void finish() {}
};

// How a service batch file went, told by its output: success only when the
// batch reached its success block; otherwise the message for the failure.
struct ServiceBatchVerdict {
    bool success = false;
    QString problem;
};

ServiceBatchVerdict judgeServiceBatchOutput(const std::optional<QString>& output);

// EXECUTA_BAT_SERVICO: runs the batch file and judges its output; a failure
// is told in a box without owner. The batch file is deleted afterwards.
// False also when the file does not exist (which is said too).
bool EXECUTA_BAT_SERVICO(const QString& path, BatchFileRunner& runner, Notifier& notifier);

} // namespace core
