/*
 * Runs a program to completion and returns its exit code and its two output streams as UTF-8 text,
 * or any program for runOnTerminal. runAtualizador gives the program plain pipes for both streams.
 * runOnTerminal opens a pseudo-terminal pair and hands the name of its device side to QProcess as
 * the file for the one chosen stream. After the wait it drains what the terminal side received,
 * while the other stream is still read from its pipe. In every result a run that did not end
 * normally reports exit code -1.
 */
#include "support/CliRunner.h"

#include <QProcess>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

CliResult runAtualizador(const QStringList& arguments, const QProcessEnvironment& environment,
                         int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("ATUALIZADOR_BIN"), arguments);
    process.waitForFinished(timeoutMs);
    // A crash gives -1 instead of QProcess's leftover exit code, so a test cannot mistake it for a
    // real code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

CliResult runOnTerminal(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment, int timeoutMs,
                        TerminalStream stream) {
    int terminal = -1;
    int device = -1;
    // openpty writes the device's path into name, and QProcess then opens that path as an ordinary
    // file for the chosen stream.
    char name[256] = {};
    if (::openpty(&terminal, &device, name, nullptr, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal for the test");
    QProcess process;
    process.setProcessEnvironment(environment);
    // Only the chosen stream goes to the terminal; the other one stays a QProcess pipe and is read
    // after the wait.
    if (stream == TerminalStream::Error)
        process.setStandardErrorFile(QString::fromLocal8Bit(name));
    else
        process.setStandardOutputFile(QString::fromLocal8Bit(name));
    process.start(program, arguments);
    process.waitForFinished(timeoutMs);

    // The device stays open until the terminal has been read, so that what
    // the program wrote is still there.
    ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
    QByteArray shown;
    char buffer[4096];
    ssize_t count = 0;
    // Because the terminal side is non-blocking, read returns -1 once everything buffered has been
    // taken, which ends the loop instead of blocking for output that will never come.
    while ((count = ::read(terminal, buffer, sizeof buffer)) > 0)
        shown.append(buffer, count);
    ::close(device);
    ::close(terminal);
    // This is computed before the branches so that both result shapes report a crash the same way.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (stream == TerminalStream::Error)
        return {exitCode, QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(shown)};
    // A terminal shows each line feed as a carriage return and a line feed.
    return {exitCode,
            QString::fromUtf8(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
            QString::fromUtf8(process.readAllStandardError())};
}

CliResult runAtualizadorOnTerminal(const QStringList& arguments,
                                   const QProcessEnvironment& environment, int timeoutMs,
                                   TerminalStream stream) {
    return runOnTerminal(qEnvironmentVariable("ATUALIZADOR_BIN"), arguments, environment, timeoutMs,
                         stream);
}

} // namespace testing_support
