/*
 * Registers three diagnostic subcommands. "versao" prints the version read from one file and
 * "data" prints its date. "compara" repeats the update check's evaluation of each module and
 * prints one tab-separated line per catalogue row: the file, the web version, the local version,
 * and S or N for whether the row would be marked.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/discovery/Catalogue.h"
#include "core/discovery/ModuleRowEvaluation.h"
#include "core/discovery/VersionProbing.h"
#include "core/shell/UpdaterConfig.h"
#include "core/support/TabSeparatedText.h"

namespace cli {
namespace {

int runVersao(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    invocation.out << core::VersaoArquivo(arguments.positionals(1).at(0)) << '\n';
    return 0;
}

int runData(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    invocation.out << core::DataArquivo(arguments.positionals(1).at(0)) << '\n';
    return 0;
}

// Answers "why is this module (not) offered?": each row of the update check,
// evaluated against the executables folder.
int runCompara(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    // The state is optional. Without --estado, an empty string goes to checkList.
    const QString uf = arguments.takeOption(QStringLiteral("--estado")).value_or(QString());
    const QStringList positionals = arguments.positionals(2);
    // The folder gets a trailing separator before evaluateModuleRow uses it.
    const QString executablesFolder = platform::withTrailingSeparator(positionals.at(1));
    const QStringList helpFiles =
        core::UpdaterConfig::load(environment.get().programFolder()).helpFiles;

    const core::Catalogue catalogue = core::Catalogue::load(positionals.at(0));
    for (const core::CatalogueRecord* record : catalogue.checkList(uf)) {
        // The row starts unmarked with empty fields. The versions printed are the ones
        // evaluateModuleRow leaves in row. The S/N column comes from its return value, not from
        // the row's first field.
        core::ModuleRow row{false, record->arquivo, record->descricao, {}, {}, {}, {}};
        const bool marked = core::evaluateModuleRow(row, catalogue, executablesFolder, helpFiles);
        const QStringList fields = {row.arquivo, row.webVersion, row.localVersion,
                                    marked ? QStringLiteral("S") : QStringLiteral("N")};
        invocation.out << core::tabSeparatedLine(fields) << '\n';
    }
    return 0;
}

const CommandRegistration versao{{QStringLiteral("versao"), QStringLiteral("ARQUIVO"), runVersao}};
const CommandRegistration data{{QStringLiteral("data"), QStringLiteral("ARQUIVO"), runData}};
const CommandRegistration compara{
    {QStringLiteral("compara"),
     QStringLiteral("VERSAO.XML PASTA_EXE [--estado UF] [--pasta-programa DIR]"), runCompara}};

} // namespace
} // namespace cli
