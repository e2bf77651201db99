#include "platform/Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <signal.h>
#include <unistd.h>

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

// The time a program at its limit has to end by itself before it is killed.
constexpr int kGraceMs = 3000;

// Asks the program's group to end, then kills what is left of it: a program
// may ignore the request, and so may what it started.
void endGroup(QProcess& process) {
    const pid_t group = static_cast<pid_t>(process.processId());
    // 0 or 1 would name this process's own group, or every process.
    if (group <= 1)
        return;
    ::kill(-group, SIGTERM);
    process.waitForFinished(kGraceMs);
    ::kill(-group, SIGKILL);
    process.waitForFinished(-1);
}

} // namespace

ProcessEnd startProcess(const ProcessLaunch& launch) {
    QProcess process;
    prepare(process, launch);
    if (launch.hidden) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    if (launch.wait && !launch.errorsFile.isEmpty())
        process.setStandardErrorFile(launch.errorsFile, QIODevice::Truncate);
    if (!launch.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : launch.environment)
            environment.insert(entry.section(QLatin1Char('='), 0, 0),
                               entry.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(environment);
    }
    if (!launch.wait)
        return {process.startDetached() ? ProcessOutcome::Started : ProcessOutcome::NotStarted};
    if (launch.timeLimit)
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(-1))
        return {ProcessOutcome::NotStarted};
    const QDeadlineTimer deadline = launch.timeLimit ? QDeadlineTimer(*launch.timeLimit)
                                                     : QDeadlineTimer(QDeadlineTimer::Forever);
    constexpr qint64 kWaitStepMs = 50;
    for (;;) {
        qint64 step = deadline.remainingTime();
        if (launch.whileWaiting && (step < 0 || step > kWaitStepMs))
            step = kWaitStepMs;
        if (process.waitForFinished(static_cast<int>(step)) ||
            process.state() == QProcess::NotRunning)
            return {ProcessOutcome::Started, process.exitCode(),
                    process.exitStatus() == QProcess::CrashExit};
        if (deadline.hasExpired()) {
            endGroup(process);
            return {ProcessOutcome::TimedOut};
        }
        if (launch.whileWaiting)
            launch.whileWaiting();
    }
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
