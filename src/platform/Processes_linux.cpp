#include "platform/Processes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <signal.h>

namespace platform {

namespace {

// The program, its arguments and its working folder; nothing on its input.
void prepare(QProcess& process, const ProcessLaunch& launch) {
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    process.setWorkingDirectory(launch.workingFolder.isEmpty()
                                    ? QFileInfo(launch.program).absolutePath()
                                    : launch.workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
}

} // namespace

bool startProcess(const ProcessLaunch& launch) {
    QProcess process;
    prepare(process, launch);
    if (launch.hidden) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    if (!launch.wait)
        return process.startDetached();
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    constexpr int kWaitStepMs = 50;
    while (!process.waitForFinished(launch.whileWaiting ? kWaitStepMs : -1)) {
        if (process.state() == QProcess::NotRunning)
            break;
        launch.whileWaiting();
    }
    return true;
}

std::optional<QByteArray> captureOutput(const ProcessLaunch& launch,
                                        const std::function<void()>& tick) {
    QProcess process;
    prepare(process, launch);
    if (launch.errorsInOutput)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else
        process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return std::nullopt;
    // Each wait also reads what arrived on the pipe into the process's buffer.
    constexpr int kTickMs = 100;
    while (!process.waitForFinished(kTickMs) && process.state() != QProcess::NotRunning)
        tick();
    return process.readAllStandardOutput();
}

QList<RunningProcess> runningProcesses() {
    // A program replaced on disk while running shows as "PATH (deleted)";
    // it still is an instance of PATH.
    static const QString replaced = QStringLiteral(" (deleted)");
    QList<RunningProcess> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QString program =
            QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        if (program.isEmpty())
            continue;
        if (program.endsWith(replaced))
            program.chop(replaced.size());
        processes.append({id, program});
    }
    return processes;
}

bool terminateProcess(qint64 id) {
    return id > 0 && kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

} // namespace platform
