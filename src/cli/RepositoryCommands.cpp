/*
 * Implements repositorio, which dispatches to listar, extrair or guardar. Before dispatching,
 * runRepositorio checks the positional count for the chosen operation and requires the ini file.
 * All three operations share one Repository built from the program folder. listar and extrair open
 * that repository without creating it. guardar connects through conexaoTabEXE after recovering any
 * interrupted storing session. It then stores every catalogue record inside a StoringSession and
 * counts the outcomes for a summary line and the exit status.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/RepositoryAccess.h"
#include "cli/TableHeader.h"
#include "core/discovery/Catalogue.h"
#include "core/discovery/CatalogueTexts.h"
#include "core/repository/CatalogueStorage.h"
#include "core/repository/RepositoryContents.h"
#include "core/repository/StoringSession.h"
#include "core/repository/Tdm.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/support/NoticeText.h"
#include "core/support/TabSeparatedText.h"
#include "core/support/TextConversion.h"

#include <QDir>
#include <map>

namespace cli {
namespace {

int runListar(Repository& repository, Arguments& arguments, Invocation& invocation) {
    arguments.positionals(0);
    openRepository(repository.dm());
    printTableHeader(invocation.out, {QStringLiteral("ARQUIVO"), QStringLiteral("VERSAO"),
                                      QStringLiteral("VERSAOSTR"), QStringLiteral("ARQUIVO SALVO"),
                                      QStringLiteral("TAMANHO")});
    for (const core::StoredFile& file :
         core::RepositoryContents(repository.dm().connection()).list()) {
        const QStringList fields = {file.arquivo, file.versao, file.versaoStr,
                                    file.nomeArqSalvo + file.extArqSalvo,
                                    QString::number(file.size)};
        invocation.out << core::tabSeparatedLine(fields) << '\n';
    }
    return 0;
}

// The stored file keeps its stored name (often the module's archive, not the
// module): the line says which file was written.
int runExtrair(Repository& repository, Arguments& arguments, Invocation& invocation) {
    const QStringList names = arguments.positionals(2);
    openRepository(repository.dm());
    // extract returns the path it wrote, which is the one printed, since the stored name may
    // differ from the requested one.
    const QString written =
        core::RepositoryContents(repository.dm().connection()).extract(names.at(0), names.at(1));
    invocation.out
        << QStringLiteral("%1 gravado em %2").arg(names.at(0), QDir::toNativeSeparators(written))
        << '\n';
    return 0;
}

// How many files of a guardar ended one way.
using OutcomeCounts = std::map<core::StoreOutcome, int>;

// "Arquivos guardados: 2 de 5 (1 já no repositório, 2 sem versão)."
QString summaryLine(const OutcomeCounts& counts, std::size_t total) {
    using enum core::StoreOutcome;
    // The reasons keep this fixed order in the summary whatever the map's order; Stored is
    // reported separately in the main count.
    const std::vector<std::pair<core::StoreOutcome, const char*>> reasons = {
        {SameVersion, "já no repositório"},
        {NoVersion, "sem versão"},
        {NoFile, "sem arquivo"},
        {Failed, "com erro"},
    };
    QStringList skipped;
    // Only outcomes that occurred are listed; for example {Failed: 1} with a total of 3 gives
    // "Arquivos guardados: 0 de 3 (1 com erro)."
    for (const auto& [outcome, reason] : reasons) {
        if (const auto found = counts.find(outcome); found != counts.end())
            skipped << QString::number(found->second) + QLatin1Char(' ') +
                           QString::fromUtf8(reason);
    }
    // With no Stored entry the count reads 0.
    const auto stored = counts.find(Stored);
    QString line = QStringLiteral("Arquivos guardados: %1 de %2")
                       .arg(stored == counts.end() ? 0 : stored->second)
                       .arg(total);
    if (!skipped.isEmpty())
        line += QStringLiteral(" (") + skipped.join(QStringLiteral(", ")) + QLatin1Char(')');
    return line + QLatin1Char('.');
}

// Stores every record of a catalogue as the download run does, printing the
// run's progress line for each file stored, then how many were stored and
// why the others were not. Fails when a file could not be written.
int runGuardar(Repository& repository, Arguments& arguments, Invocation& invocation) {
    const QStringList names = arguments.positionals(2);
    // Without the folder nothing would be stored, without a word.
    core::requireFolder(QStringLiteral("ler a pasta dos executáveis"), names.at(0));
    // Separators are normalised and a trailing one is ensured, so the folder can be joined
    // directly with a record's file name.
    const QString folder = platform::withTrailingSeparator(QDir::fromNativeSeparators(names.at(0)));
    const core::Catalogue catalogue = core::Catalogue::load(names.at(1));

    core::Tdm& dm = repository.dm();
    // Runs before connecting; when it returns a text, that text is printed as a warning notice and
    // the run continues.
    if (const auto setAside = core::StoringSession::recoverInterrupted(dm))
        invocation.err << core::noticeLine({QStringLiteral("Atenção"), *setAside,
                                            core::NoticeIcon::Warning, false})
                       << '\n';
    // conexaoTabEXE does not throw on failure, so isOpen is checked next and lastOpenError
    // supplies the reason.
    dm.conexaoTabEXE();
    if (!dm.isOpen())
        throw core::Error(QStringLiteral("O repositório não pôde ser aberto: ") +
                          dm.lastOpenError());
    // A repository configured not to store updates is not treated as an error: the message goes to
    // the error stream and the exit status is 0.
    if (!dm.conexaoOK()) {
        invocation.err << "O repositório não guarda atualizações "
                          "(ATUALIZA_PELO_COMPARTILHAMENTO = S).\n";
        return 0;
    }
    const auto& records = catalogue.records();
    OutcomeCounts counts;
    // One session spans every record, and finish is called only after the whole loop.
    core::StoringSession session(dm);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const core::CatalogueRecord& record = records[i];
        const core::StoreOutcome outcome = core::storeCatalogueRecord(dm, folder, record);
        // operator[] starts an outcome's count at zero the first time it is seen.
        ++counts[outcome];
        // Each line as its file is stored, not at the end.
        if (outcome == core::StoreOutcome::Stored)
            invocation.out << "Atualizando Dados " << (i + 1) << " de " << records.size() << "  -  "
                           << record.arquivo.toLower() << Qt::endl;
    }
    session.finish();
    invocation.out << summaryLine(counts, records.size()) << '\n';
    // Any single failure makes the exit status 1, even when other files were stored.
    return counts.contains(core::StoreOutcome::Failed) ? 1 : 0;
}

// Pairs an operation's handler with the number of positionals it expects after the operation word.
struct Operation {
    int (*run)(Repository&, Arguments&, Invocation&);
    qsizetype arguments;
};

Operation operationNamed(const QString& name) {
    if (name == QLatin1String("listar"))
        return {runListar, 0};
    if (name == QLatin1String("extrair"))
        return {runExtrair, 2};
    if (name == QLatin1String("guardar"))
        return {runGuardar, 2};
    throw UsageError{QStringLiteral("operação desconhecida: %1").arg(name)};
}

// Without VELT.INI the repository's defaults are relative paths: guardar
// would create a database in the working folder.
int runRepositorio(Invocation& invocation) {
    // A copy is used so that takeFirst can remove the operation word before the remaining
    // arguments are parsed.
    QStringList rest = invocation.arguments;
    if (rest.isEmpty())
        throw UsageError{QStringLiteral("falta a operação (listar, extrair ou guardar)")};
    const Operation operation = operationNamed(rest.takeFirst());
    Arguments arguments(rest);
    const ProgramEnvironment environment(arguments);
    // The count is checked before the ini file is required and the Repository is built, so a wrong
    // command line fails before any settings or database are touched.
    arguments.positionals(operation.arguments);
    environment.requireVeltIni(QStringLiteral("o repositório"));
    Repository repository(environment.get(), invocation.err);
    return operation.run(repository, arguments, invocation);
}

const CommandRegistration registration{
    {QStringLiteral("repositorio"),
     QStringLiteral("listar | extrair ARQUIVO PASTA | guardar PASTA_EXE VERSAO.XML "
                    "[--pasta-programa DIR]"),
     QStringLiteral("Lista os arquivos do repositório TABEXE.FDB, grava um deles numa pasta ou "
                    "guarda nele os arquivos do catálogo."),
     QStringLiteral("atualizador repositorio extrair contabil.exe /tmp/restaurar "
                    "--pasta-programa /velt/EXE"),
     runRepositorio}};

} // namespace
} // namespace cli
