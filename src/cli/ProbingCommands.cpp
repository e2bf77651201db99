#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/TableHeader.h"
#include "core/discovery/Catalogue.h"
#include "core/discovery/ModuleListEvaluation.h"
#include "core/discovery/VersionProbing.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/support/FileNames.h"
#include "core/support/TabSeparatedText.h"

#include <QDir>
#include <QFileInfo>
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

// The installation's program folder: the one given, or the tool's own; but
// a tool's folder without VELT.INI is no installation's, and the family
// keeps its programs in the executables folder, beside VELT.INI.
QString installationFolder(const ProgramEnvironment& environment, const QString& executables) {
    const QString veltIni = QLatin1String(core::InstallationPaths::kVeltIni);
    const QString folder = environment.get().programFolder();
    if (!QFileInfo::exists(core::pathIgnoringCase(folder, veltIni)) &&
        QFileInfo::exists(core::pathIgnoringCase(executables, veltIni)))
        return executables;
    return folder;
}

// The state filter the installation's check uses, from its downloadftp.ini;
// none when there is none, or it cannot be read: said on the error stream.
QString installationEstado(const QString& programFolder, QTextStream& err) {
    const QString fileName = QLatin1String(core::DownloadSettings::kFileName);
    if (!QFileInfo::exists(programFolder + fileName)) {
        err << QStringLiteral("Aviso: não há %1 em %2; nenhum filtro de estado foi aplicado "
                              "(indique --estado UF ou --pasta-programa).")
                   .arg(fileName, QDir::toNativeSeparators(programFolder))
            << '\n';
        return QString();
    }
    try {
        return core::DownloadSettings::loadEstado(programFolder);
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
    // Without the folder every module would be marked as missing.
    core::requireFolder(QStringLiteral("ler a pasta dos executáveis"), positionals.at(1));
    const QString executables = platform::withTrailingSeparator(positionals.at(1));
    const QString programFolder = installationFolder(environment, executables);
    const QString uf = estado ? *estado : installationEstado(programFolder, invocation.err);
    const core::ExecutablesFolder executablesFolder(executables);
    const QStringList helpFiles = core::UpdaterConfig::load(programFolder).helpFiles;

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
