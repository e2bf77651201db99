/*
 * Registers "caminho" and "ini". Each prints one path computed by core::InstallationPaths for the
 * program environment built from the options, which may include --pasta-programa.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/shell/InstallationPaths.h"

namespace cli {
namespace {

int runCaminho(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    // The environment is built from the options before the positionals are read.
    const ProgramEnvironment environment(arguments);
    const QString code = arguments.positionals(1).at(0);
    invocation.out << core::InstallationPaths(environment.get()).CaminhoSistema(code) << '\n';
    return 0;
}

int runIni(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    // The result is discarded; the call only checks the arguments that remain.
    arguments.positionals(0);
    invocation.out << core::InstallationPaths(environment.get())
                          .LocalizaIni(QLatin1String(core::InstallationPaths::kVeltIni))
                   << '\n';
    return 0;
}

const CommandRegistration caminho{
    {QStringLiteral("caminho"), QStringLiteral("CODIGO [--pasta-programa DIR]"), runCaminho}};
const CommandRegistration ini{
    {QStringLiteral("ini"), QStringLiteral("[--pasta-programa DIR]"), runIni}};

} // namespace
} // namespace cli
