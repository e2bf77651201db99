/*
 * Implements the estacoes command, which prints what workstations reported to the repository,
 * either as an aligned table for people or as tab-separated lines for scripts. runEstacoes
 * validates --formato, opens the repository and chooses between the per-station listing and, with
 * --modulo, each station's version of one module. Both printers split the same way. In tsv mode
 * each record is written as soon as it is built, with a header only on a terminal. In text mode
 * rows are gathered for printAligned, and an empty result becomes a sentence. A station silent for
 * longer than kSilentSeconds is flagged in both modes.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/RepositoryAccess.h"
#include "cli/TableHeader.h"
#include "core/repository/StationReports.h"
#include "core/support/Error.h"
#include "core/support/TabSeparatedText.h"

#include <QDateTime>
#include <algorithm>

namespace cli {
namespace {

// A workstation that has not reported for longer than this stands out.
constexpr qint64 kSilentSeconds = 7 * 24 * 3600;

// Text-mode timestamp; an invalid time, meaning no such event, shows as a dash.
QString shownTime(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("-");
}

// Script-mode timestamp in ISO form; an invalid time becomes an empty field so the number of
// columns stays fixed.
QString scriptTime(const QDateTime& time) {
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

// "3 dias", "5 h", "12 min".
QString elapsed(qint64 seconds) {
    // A last report later than now would give a negative span; clamping makes it read as 0 min.
    seconds = std::max<qint64>(seconds, 0);
    // Only the largest whole unit is kept, truncated: 200000 seconds gives 2 dias, 7300 gives 2 h
    // and 59 gives 0 min.
    if (const qint64 days = seconds / 86400; days > 0)
        return days == 1 ? QStringLiteral("1 dia") : QStringLiteral("%1 dias").arg(days);
    if (const qint64 hours = seconds / 3600; hours > 0)
        return QStringLiteral("%1 h").arg(hours);
    return QStringLiteral("%1 min").arg(seconds / 60);
}

// For the text table: a dash when the station never ran, and for a failed run with a recorded
// first error, that error follows the outcome after a colon.
QString runResult(const std::optional<core::StationEvent>& run) {
    if (!run)
        return QStringLiteral("-");
    QString text = core::StationReports::outcomeText(run->outcome);
    if (run->outcome == core::StationOutcome::Failed && !run->firstError.isEmpty())
        text += QStringLiteral(": ") + run->firstError;
    return text;
}

// Rows under a header line, each column as wide as its widest value.
void printAligned(QTextStream& out, const QStringList& header, const QList<QStringList>& rows) {
    // Widths start from the header names and grow to each column's longest field; the header goes
    // through the same print, so it lines up with the rows.
    QList<qsizetype> widths;
    for (const QString& name : header)
        widths.append(name.size());
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    const auto print = [&](const QStringList& fields) {
        QString line;
        for (qsizetype i = 0; i < fields.size(); ++i)
            line += i + 1 < fields.size() ? fields[i].leftJustified(widths[i] + 2) : fields[i];
        out << line << '\n';
    };
    print(header);
    for (const QStringList& row : rows)
        print(row);
}

void printStations(QTextStream& out, const std::vector<core::StationState>& stations, bool tsv) {
    const QDateTime now = QDateTime::currentDateTime();
    if (tsv)
        printTableHeader(
            out, {QStringLiteral("ESTACAO"), QStringLiteral("PASTA"), QStringLiteral("USUARIO"),
                  QStringLiteral("ULTIMO_CONTATO"), QStringLiteral("VERIFICACAO"),
                  QStringLiteral("VERIFICACAO_RESULTADO"), QStringLiteral("EXECUCAO"),
                  QStringLiteral("EXECUCAO_RESULTADO"), QStringLiteral("EXECUCAO_ERRO"),
                  QStringLiteral("DESATUALIZADOS"), QStringLiteral("SILENCIOSA")});
    QList<QStringList> rows;
    for (const core::StationState& station : stations) {
        // Seconds since the last report; QDateTime::secsTo gives 0 when lastReport is invalid, so
        // such a station is never flagged silent.
        const qint64 silence = station.lastReport.secsTo(now);
        const bool silent = silence > kSilentSeconds;
        if (tsv) {
            // For tsv, an event that never happened is an empty field rather than the text table's
            // dash.
            const auto outcome = [](const std::optional<core::StationEvent>& event) {
                return event ? core::StationReports::outcomeText(event->outcome) : QString();
            };
            out << core::tabSeparatedLine(
                       {station.host, station.programFolder, station.user,
                        scriptTime(station.lastReport),
                        scriptTime(station.lastCheck ? station.lastCheck->time : QDateTime()),
                        outcome(station.lastCheck),
                        scriptTime(station.lastRun ? station.lastRun->time : QDateTime()),
                        outcome(station.lastRun),
                        station.lastRun ? station.lastRun->firstError : QString(),
                        QString::number(station.modulesOutOfDate),
                        silent ? QStringLiteral("S") : QStringLiteral("N")})
                << '\n';
            // The tsv line is already written, so nothing is gathered for the aligned table.
            continue;
        }
        // The first column holds the silent mark "!" or nothing; its header is blank too.
        rows.append({silent ? QStringLiteral("!") : QString(), station.host, station.programFolder,
                     shownTime(station.lastCheck ? station.lastCheck->time : QDateTime()),
                     shownTime(station.lastRun ? station.lastRun->time : QDateTime()),
                     runResult(station.lastRun), QString::number(station.modulesOutOfDate),
                     elapsed(silence)});
    }
    if (tsv)
        return;
    // Only text mode puts an empty list into words; in tsv it is the header alone, or nothing when
    // standard output is not a terminal.
    if (stations.empty()) {
        out << "Nenhuma estação registrada no repositório.\n";
        return;
    }
    printAligned(out,
                 {QString(), QStringLiteral("ESTAÇÃO"), QStringLiteral("PASTA"),
                  QStringLiteral("ÚLTIMA VERIFICAÇÃO"), QStringLiteral("ÚLTIMA EXECUÇÃO"),
                  QStringLiteral("RESULTADO"), QStringLiteral("DESATUALIZADOS"),
                  QStringLiteral("SEM NOTÍCIAS HÁ")},
                 rows);
    // The footnote appears only when at least one station is silent, judged against the same now
    // used for the rows.
    if (std::any_of(stations.begin(), stations.end(), [&](const core::StationState& station) {
            return station.lastReport.secsTo(now) > kSilentSeconds;
        }))
        out << "! sem notícias há mais de 7 dias\n";
}

void printModule(QTextStream& out, const std::vector<core::StationModuleVersion>& versions,
                 bool tsv) {
    // Same two-mode layout as printStations, for one module's version on each station: S/N in tsv,
    // sim/não in the table.
    if (tsv)
        printTableHeader(out, {QStringLiteral("ESTACAO"), QStringLiteral("PASTA"),
                               QStringLiteral("VERSAO"), QStringLiteral("DESATUALIZADO")});
    QList<QStringList> rows;
    for (const core::StationModuleVersion& version : versions) {
        if (tsv)
            out << core::tabSeparatedLine(
                       {version.host, version.programFolder, version.installed,
                        version.outOfDate ? QStringLiteral("S") : QStringLiteral("N")})
                << '\n';
        else
            rows.append({version.host, version.programFolder, version.installed,
                         version.outOfDate ? QStringLiteral("sim") : QStringLiteral("não")});
    }
    if (tsv)
        return;
    if (versions.empty()) {
        out << "Nenhuma estação registrou esse módulo.\n";
        return;
    }
    printAligned(out,
                 {QStringLiteral("ESTAÇÃO"), QStringLiteral("PASTA"), QStringLiteral("VERSÃO"),
                  QStringLiteral("DESATUALIZADO")},
                 rows);
}

int runEstacoes(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const std::optional<QString> module = arguments.takeOption(QStringLiteral("--modulo"));
    const QString format =
        arguments.takeOption(QStringLiteral("--formato")).value_or(QStringLiteral("texto"));
    // Only texto and tsv are accepted; anything else is a usage error before the repository is
    // opened.
    if (format != QLatin1String("texto") && format != QLatin1String("tsv"))
        throw UsageError{QStringLiteral("formato desconhecido: %1 (texto ou tsv)").arg(format)};
    const ProgramEnvironment environment(arguments);
    arguments.positionals(0);
    environment.requireVeltIni(QStringLiteral("o repositório"));
    Repository repository(environment.get(), invocation.err);
    openRepository(repository.dm());
    core::StationReports reports(repository.dm().connection());
    const bool tsv = format == QLatin1String("tsv");
    // --modulo replaces the whole output: only that module's versions are listed, and the station
    // table is not printed.
    if (module)
        printModule(invocation.out, reports.moduleVersions(*module), tsv);
    else
        printStations(invocation.out, reports.list(), tsv);
    return 0;
}

const CommandRegistration registration{
    {QStringLiteral("estacoes"),
     QStringLiteral("[--modulo NOME] [--formato texto|tsv] [--pasta-programa DIR]"),
     QStringLiteral(
         "Mostra o que cada estação informou ao repositório: última verificação, última "
         "execução e seu resultado, módulos desatualizados e há quanto tempo não dá notícias "
         "(\"!\": mais de 7 dias); com --modulo, a versão desse módulo em cada estação. Colunas "
         "em tsv: ESTACAO, PASTA, USUARIO, ULTIMO_CONTATO, VERIFICACAO, VERIFICACAO_RESULTADO, "
         "EXECUCAO, EXECUCAO_RESULTADO, EXECUCAO_ERRO, DESATUALIZADOS, SILENCIOSA (S/N); com "
         "--modulo: ESTACAO, PASTA, VERSAO, DESATUALIZADO (S/N)."),
     QStringLiteral("atualizador estacoes --modulo contabil.exe --pasta-programa /velt/EXE"),
     runEstacoes}};

} // namespace
} // namespace cli
