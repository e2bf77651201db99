#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/TableHeader.h"
#include "core/discovery/Catalogue.h"
#include "core/discovery/ModuleListEvaluation.h"
#include "core/discovery/VersionProbing.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/support/TabSeparatedText.h"

#include <unistd.h>

namespace cli {
namespace {

// The window reads "0" for any file it cannot read; asked about one file,
// the tool says why instead. A readable file without a version is still "0".
int runVersao(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const QString path = arguments.positionals(1).at(0);
    ::close(core::openRegularFile(path, QStringLiteral("ler a versão do arquivo")));
    invocation.out << core::VersaoArquivo(path) << '\n';
    return 0;
}

// As for versao: the window's empty date of a missing file is an error here.
int runData(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const QString path = arguments.positionals(1).at(0);
    core::requireRegularFile(QStringLiteral("ler a data do arquivo"), path);
    invocation.out << core::DataArquivo(path) << '\n';
    return 0;
}

// The state filter the installation's check uses, from its downloadftp.ini;
// none when the file is missing or unreadable (said on the error stream).
QString installationEstado(const ProgramEnvironment& environment, QTextStream& err) {
    try {
        return core::DownloadSettings::loadEstado(environment.get().programFolder());
    } catch (const core::Error& error) {
        err << QStringLiteral("Aviso: %1 Nenhum filtro de estado foi aplicado.")
                   .arg(error.message())
            << '\n';
        return QString();
    }
}

// Answers "why is this module (not) offered?": each row of the update check,
// evaluated against the executables folder.
int runCompara(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    const auto estado = arguments.takeOption(QStringLiteral("--estado"));
    const QStringList positionals = arguments.positionals(2);
    const QString uf = estado ? *estado : installationEstado(environment, invocation.err);
    // Without the folder every module would be marked as missing.
    core::requireFolder(QStringLiteral("ler a pasta dos executáveis"), positionals.at(1));
    const core::ExecutablesFolder executablesFolder(
        platform::withTrailingSeparator(positionals.at(1)));
    const QStringList helpFiles =
        core::UpdaterConfig::load(environment.get().programFolder()).helpFiles;

    const core::Catalogue catalogue = core::Catalogue::load(positionals.at(0));
    QList<core::ModuleRow> rows;
    for (const core::CatalogueRecord* record : catalogue.checkList(uf))
        rows.append({false, record->arquivo, record->descricao, {}, {}, {}, {}});
    core::ModuleListEvaluation evaluation(rows, catalogue, executablesFolder, helpFiles);
    printTableHeader(invocation.out,
                     {QStringLiteral("ARQUIVO"), QStringLiteral("Vrs. / Data Web"),
                      QStringLiteral("Vrs. / Data PC"), QStringLiteral("Atualizar")});
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const core::ModuleListEvaluation::Outcome& outcome = evaluation.take(i, {});
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        const core::ModuleRow& row = outcome.row;
        const QStringList fields = {row.arquivo, row.webVersion, row.localVersion,
                                    outcome.marked ? QStringLiteral("S") : QStringLiteral("N")};
        invocation.out << core::tabSeparatedLine(fields) << '\n';
    }
    return 0;
}

const CommandRegistration versao{
    {QStringLiteral("versao"), QStringLiteral("ARQUIVO"),
     QStringLiteral("Mostra a versão de um programa (recurso de versão do Windows ou nota de "
                    "versão ELF); 0 quando ele não tem versão."),
     QStringLiteral("atualizador versao /velt/EXE/contabil.exe"), runVersao}};
const CommandRegistration data{
    {QStringLiteral("data"), QStringLiteral("ARQUIVO"),
     QStringLiteral("Mostra a data e a hora da última gravação do arquivo (DD/MM/AAAA HH:MM)."),
     QStringLiteral("atualizador data /velt/EXE/manual.chm"), runData}};
const CommandRegistration compara{
    {QStringLiteral("compara"),
     QStringLiteral("VERSAO.XML PASTA_EXE [--estado UF] [--pasta-programa DIR]"),
     QStringLiteral("Diz por que cada módulo do catálogo é ou não oferecido: versão ou data na web "
                    "e instalada, e S ou N; sem --estado, vale o filtro de estado de "
                    "downloadftp.ini da instalação."),
     QStringLiteral("atualizador compara /velt/TABDEF/VERSAO.XML /velt/EXE --estado SP"),
     runCompara}};

} // namespace
} // namespace cli
