#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/TableHeader.h"
#include "cli/TerminalFrontEnd.h"
#include "core/install/Updater.h"
#include "core/repository/RepositoryModule.h"
#include "core/settings/InstallationPaths.h"
#include "core/support/Clock.h"
#include "platform/Network.h"

namespace cli {
namespace {

// The module list as the window shows it: ARQUIVO, the four cells and S/N
// for the tick.
void printModuleList(const QList<core::ModuleRow>& rows, QTextStream& out) {
    printTableHeader(out, {QStringLiteral("ARQUIVO"), QStringLiteral("Vrs. / Data Web"),
                           QStringLiteral("Vrs. / Data PC"), QStringLiteral("Tamanho Web"),
                           QStringLiteral("Data UpLoad"), QStringLiteral("Marcado")});
    // One text for the whole list: thousands of rows written field by field
    // took longer than reading their files.
    QString text;
    for (const core::ModuleRow& row : rows) {
        for (const QString* field :
             {&row.arquivo, &row.webVersion, &row.localVersion, &row.webSize, &row.uploadDate})
            text += *field + QLatin1Char('\t');
        text += QLatin1String(row.checked ? "S\n" : "N\n");
    }
    out << text;
}

// Where the run's modules came from, in bytes: the last line of an
// unattended run.
void printModuleBytes(const core::Updater::ModuleBytes& bytes, QTextStream& out) {
    out << "Bytes dos módulos obtidos da internet: " << bytes.internet
        << "; do repositório local: " << bytes.repository << '\n';
}

// With --automatico, what the scheduler runs: the unattended check and, when
// modules are marked, the unattended run. Without it, the check alone.
int runVerificar(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    const bool automatico = arguments.takeFlag(QStringLiteral("--automatico"));
    arguments.positionals(0);
    environment.requireVeltIni(QStringLiteral("a instalação"));

    const core::UpdaterConfig config = core::UpdaterConfig::load(environment.get().programFolder());
    const core::InstallationPaths paths(environment.get());
    TerminalFrontEnd frontEnd(invocation.out, invocation.err);
    core::RepositoryModule repository(environment.get(), config, frontEnd);
    const auto network = platform::createSystemNetwork();
    const auto clock = core::createSystemClock();
    core::Updater updater({environment.get(), config, *network, repository.dm(), frontEnd,
                           frontEnd.transfers(), *clock});
    const core::UpdateOptions options =
        core::UpdateOptions::fromSettings(environment.get(), paths, config);
    for (const QString& problem : options.settingsProblems)
        invocation.err << problem << '\n';
    updater.setOptions(options);

    updater.recoverInterruptedRun();
    updater.VerificaAtualizacao(automatico);
    if (automatico)
        printModuleBytes(updater.moduleBytes(), invocation.out);
    else
        printModuleList(updater.rows(), invocation.out);
    return updater.lastWorkSucceeded() ? 0 : 1;
}

const CommandRegistration verificar{
    {QStringLiteral("verificar"), QStringLiteral("[--automatico] [--pasta-programa DIR]"),
     QStringLiteral("Verifica as atualizações e mostra a lista de módulos; com --automatico, "
                    "também baixa e instala, como o agendamento."),
     QStringLiteral("atualizador verificar --automatico --pasta-programa /velt/EXE"),
     runVerificar}};

} // namespace
} // namespace cli
