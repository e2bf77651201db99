#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// A program to start: each argument reaches it exactly as given (no command
// interpreter, no re-parsing of a command line), with the program's own
// folder as working folder unless another is given.
struct ProcessLaunch {
    QString program;
    QStringList arguments;
    QString workingFolder{};
    // Without a window; on Linux, whose programs have none of their own,
    // without output on the terminal either.
    bool hidden = false;
    // Block until the program has ended.
    bool wait = false;
    // Runs every few milliseconds while the program is awaited, so that a
    // window stays responsive.
    std::function<void()> whileWaiting{};
    // captureOutput only: what the program writes to its errors comes in the
    // output, where it was written, as a console shows both.
    bool errorsInOutput = false;
    // startProcess of an awaited program only: where what the program writes
    // to its errors goes (replaced), so that its caller can tell why it
    // failed. Empty: as hidden says.
    QString errorsFile{};
    // The longest an awaited program may run; none: no limit. Such a program
    // runs in a process group of its own, so that at the limit it ends
    // together with the programs it started.
    std::optional<std::chrono::milliseconds> timeLimit{};
    // startProcess only: entries ("NAME=value") added to the environment the
    // program inherits, which only its own user may read.
    QStringList environment{};
};

enum class ProcessOutcome {
    NotStarted,
    // Started, and when awaited, ended by itself.
    Started,
    // Awaited past its time limit: asked to end, and after a short grace
    // killed, with every process left in its group.
    TimedOut,
};

struct ProcessEnd {
    ProcessOutcome outcome = ProcessOutcome::NotStarted;
    // Of an awaited program that ended by itself: its exit status, and
    // whether a signal ended it instead (a crash, or someone killed it).
    int exitStatus = 0;
    bool crashed = false;

    bool failed() const { return outcome == ProcessOutcome::Started && (crashed || exitStatus); }
};

ProcessEnd startProcess(const ProcessLaunch& launch);

// Runs the launch's program hidden, with its standard input empty and its
// errors discarded (unless errorsInOutput), and returns everything it wrote
// to its standard output,
// read while it runs so that it never waits on a full pipe. The output is
// taken once the program has ended: a program it started that keeps the pipe
// open is not awaited. tick runs every 100 ms meanwhile. nullopt when the
// program could not be started.
std::optional<QByteArray> captureOutput(const ProcessLaunch& launch,
                                        const std::function<void()>& tick);

struct RunningProcess {
    qint64 id = 0;
    QString programFile; // full path of the program image
};

// The processes whose program file can be read; the others are left out.
QList<RunningProcess> runningProcesses();

// Ends the process at once, without waiting for it to vanish. False when the
// system refuses.
bool terminateProcess(qint64 id);

} // namespace platform
