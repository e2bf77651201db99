/*
 * Implements caminho and ini. Both read the program folder option and warn on the error stream
 * when the ini file is missing there. Both then resolve through InstallationPaths: caminho prints
 * the folder or database a code maps to, and ini prints the folder where the ini file is found.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/settings/InstallationPaths.h"
#include "core/support/Error.h"

namespace cli {
namespace {

int runCaminho(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    const QString code = arguments.positionals(1).at(0);
    environment.warnWithoutVeltIni(invocation.err);
    const core::InstallationPaths paths(environment.get());
    try {
        // A ConversionError from CaminhoSistema is rethrown as a general Error naming the code,
        // the ini file's path and the original message.
        invocation.out << paths.CaminhoSistema(code) << '\n';
    } catch (const core::ConversionError& error) {
        // A year that is not a number, in the code or in the file's Ano.
        throw core::Error(QStringLiteral("Não foi possível resolver o código %1 com o %2: %3")
                              .arg(code, paths.veltIniPath(), error.message()));
    }
    return 0;
}

int runIni(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    // The result is discarded; the call checks the argument count, since ini takes no positional.
    arguments.positionals(0);
    environment.warnWithoutVeltIni(invocation.err);
    // LocalizaIni is given the ini file's own name and returns the folder it is read from.
    invocation.out << core::InstallationPaths(environment.get())
                          .LocalizaIni(QLatin1String(core::InstallationPaths::kVeltIni))
                   << '\n';
    return 0;
}

const CommandRegistration caminho{
    {QStringLiteral("caminho"), QStringLiteral("CODIGO [--pasta-programa DIR]"),
     QStringLiteral("Mostra a pasta ou o banco de dados que um código (B, TB, TD, EXE, DA...) "
                    "indica no VELT.INI."),
     QStringLiteral("atualizador caminho TD --pasta-programa /velt/EXE"), runCaminho}};
const CommandRegistration ini{{QStringLiteral("ini"), QStringLiteral("[--pasta-programa DIR]"),
                               QStringLiteral("Mostra a pasta onde o VELT.INI é lido."),
                               QStringLiteral("atualizador ini --pasta-programa /velt/EXE"),
                               runIni}};

} // namespace
} // namespace cli
