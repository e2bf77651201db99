/*
 * Starts and ends the family's programs through the platform layer. ExecutaEAguarda turns its
 * arguments and ProgramStartRules into a launch, refuses untrusted program files, then maps how
 * the process ended to a return value or an exception. TerminateProcesso matches running processes
 * by path or file name and ends each match.
 */
#include "core/install/ProcessControl.h"

#include "core/support/DurationText.h"
#include "core/support/Error.h"
#include "platform/Processes.h"
#include "platform/ProgramFiles.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace core {
namespace {

QChar asciiUpper(QChar c) {
    // Only a to z move, by 32 code points, to A to Z. So 'é' never equals 'É' here.
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

// Equal apart from the case of the letters A to Z (other letters must match
// exactly, as the system's comparison of program files does).
bool equalIgnoringAsciiCase(const QString& a, const QString& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
               return asciiUpper(x) == asciiUpper(y);
           });
}

} // namespace

bool ExecutaEAguarda(const QString& programa, const QStringList& parametros, bool oculto,
                     bool aguardar, const ProgramStartRules& rules) {
    // The time limit, errors file and environment entries are copied onto the request before the
    // platform decides how to launch it.
    platform::ProcessLaunch request{programa, parametros, {}, oculto, aguardar, rules.whileWaiting};
    request.timeLimit = rules.timeLimit;
    request.errorsFile = rules.errorsFile;
    request.environment = rules.environment;
    const auto launch = platform::familyProgramLaunch(request, rules.windowsRunner);
    // An empty launch is reported as a Windows program without a usable runner. The message
    // depends on whether a runner is configured at all.
    if (!launch && rules.windowsRunner.trimmed().isEmpty())
        throw Error(QStringLiteral("O programa %1 é um programa do Windows e não há executor de "
                                   "programas do Windows configurado (chave Executor da seção "
                                   "Programas de atualizador.ini).")
                        .arg(QDir::toNativeSeparators(programa)));
    if (!launch)
        throw Error(QStringLiteral("O programa %1 é um programa do Windows e o executor de "
                                   "programas do Windows configurado, %2, não foi encontrado "
                                   "(chave Executor da seção Programas de atualizador.ini).")
                        .arg(QDir::toNativeSeparators(programa), rules.windowsRunner.trimmed()));
    // With the superuser's rights, nothing another user could have put in
    // place runs: neither the program nor the runner that starts it.
    for (const QString& file : {programa, launch->program}) {
        if (const auto untrusted = platform::untrustedForPrivilegedWork(file))
            throw Error(QStringLiteral("O programa %1 não foi executado: %2.")
                            .arg(QDir::toNativeSeparators(programa), *untrusted));
    }
    const QString shown = QDir::toNativeSeparators(programa);
    const platform::ProcessEnd end = platform::startProcess(*launch);
    // NotStarted gives false. A started program that crashed or exited non-zero (e.g. status 3)
    // throws ProgramFailed. Only TimedOut reaches the throw after the switch.
    switch (end.outcome) {
    case platform::ProcessOutcome::NotStarted:
        return false;
    case platform::ProcessOutcome::Started:
        if (end.crashed)
            throw ProgramFailed(
                QStringLiteral("O programa %1 terminou de forma anormal.").arg(shown));
        if (end.exitStatus != 0)
            throw ProgramFailed(QStringLiteral("O programa %1 terminou com o código de saída %2.")
                                    .arg(shown)
                                    .arg(end.exitStatus));
        return true;
    case platform::ProcessOutcome::TimedOut:
        break;
    }
    throw ProgramTimedOut(QStringLiteral("O programa %1 não terminou em %2 e foi encerrado.")
                              .arg(shown, durationText(*rules.timeLimit)));
}

bool TerminateProcesso(const QString& sFile) {
    const QFileInfo file(sFile);
    // E.g. "app" compares each process's file name, while "/opt/x/app" compares its whole program
    // path.
    const bool wholePath = file.fileName() != sFile;
    // The system names a program by its real path, links resolved.
    const QString realPath = file.canonicalFilePath();
    bool found = false;
    for (const platform::RunningProcess& process : platform::runningProcesses()) {
        const QString candidate =
            wholePath ? process.programFile : QFileInfo(process.programFile).fileName();
        // A path that cannot be resolved gives an empty realPath and is matched only as written.
        // Every matching process is ended, not just the first.
        if (equalIgnoringAsciiCase(candidate, sFile) ||
            (wholePath && !realPath.isEmpty() && equalIgnoringAsciiCase(candidate, realPath))) {
            platform::terminateProcess(process.id);
            found = true;
        }
    }
    return found;
}

} // namespace core
