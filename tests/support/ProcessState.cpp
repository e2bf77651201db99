/*
 * Decides whether a process is alive from the state field of /proc/<pid>/stat. A zombie or dead
 * process, or one without a stat file, counts as not running. stillRuns polls this until the
 * process goes or 10 s pass.
 */
#include "support/ProcessState.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace testing_support {
namespace {

bool runs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself contain ')', so the last one is used and 2 is
    // added to skip ") ". For "42 (sh) S …" the ')' is at 6, so the state is at 8, giving 'S'.
    // Without any ')' the result is 1, and the check below fails.
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state >= 2 && state < line.size() && line.at(state) != 'Z' && line.at(state) != 'X';
}

} // namespace

bool stillRuns(qint64 pid) {
    // This polls every 10 ms, so a process that is already gone answers at once.
    const QDeadlineTimer gone(10000);
    while (runs(pid) && !gone.hasExpired())
        QThread::msleep(10);
    return runs(pid);
}

} // namespace testing_support
