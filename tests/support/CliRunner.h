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

// As runAtualizador, with standard error on a terminal of its own (a
// pseudo-terminal): err holds what that terminal was shown.
CliResult runAtualizadorOnTerminal(
    const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    int timeoutMs = 60000);

} // namespace testing_support
