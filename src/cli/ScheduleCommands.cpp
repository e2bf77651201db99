#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/schedule/TCONFDB.h"
#include "core/settings/InstallationPaths.h"

namespace cli {
namespace {

// The schedule as the scheduler loads it: the scheduled day codes, then the
// scheduled slots, each followed by ";" as stored.
int runAgenda(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    arguments.positionals(0);
    environment.warnWithoutVeltIni(invocation.err);
    const core::InstallationPaths paths(environment.get());
    const core::TCONFDB schedule(paths);
    invocation.out << core::storedDays(schedule.AgendaDownload()) << '\n'
                   << core::storedSlots(schedule.AgendaDownload()) << '\n';
    return 0;
}

const CommandRegistration agenda{
    {QStringLiteral("agenda"), QStringLiteral("[--pasta-programa DIR]"),
     QStringLiteral("Mostra os dias e os horários agendados no VELT.INI, como o agendamento os "
                    "lê."),
     QStringLiteral("atualizador agenda --pasta-programa /velt/EXE"), runAgenda}};

} // namespace
} // namespace cli
