#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testing_support {

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built atualizador (path from ATUALIZADOR_BIN) and waits for it.
CliResult
runAtualizador(const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               int timeoutMs = 60000);

enum class TerminalStream { Error, Output };

// Runs program with one stream (standard error unless told) on a terminal of
// its own (a pseudo-terminal), and waits for it: that stream's member of the
// result holds what the terminal was shown.
CliResult runOnTerminal(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment, int timeoutMs,
                        TerminalStream stream);

// runOnTerminal for the built atualizador.
CliResult runAtualizadorOnTerminal(
    const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    int timeoutMs = 60000, TerminalStream stream = TerminalStream::Error);

} // namespace testing_support
