/*
 * Records each workstation's latest check and run in ESTACAO, one row per host and program folder.
 * The same row's module versions go in ESTACAO_MODULO. write creates both tables when they are
 * absent, then replaces the workstation's data in one transaction. list and moduleVersions read
 * the tables back, and return empty results without creating anything when the tables do not
 * exist.
 */
#include "core/repository/StationReports.h"

#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/support/Error.h"

#include <QSet>
#include <utility>

namespace core {
namespace {

// Each table in one statement with its key, so that a second program making
// it at the same time fails as a whole and finds the first one's.
const QString kCreateStation =
    QStringLiteral("CREATE TABLE ESTACAO (\n"
                   "    ESTACAO               VARCHAR(100) CHARACTER SET WIN1252 NOT NULL,\n"
                   "    PASTA                 VARCHAR(255) CHARACTER SET WIN1252 NOT NULL,\n"
                   "    USUARIO               VARCHAR(200) CHARACTER SET WIN1252,\n"
                   "    ULTIMO_CONTATO        TIMESTAMP,\n"
                   "    VERIFICACAO           TIMESTAMP,\n"
                   "    VERIFICACAO_RESULTADO VARCHAR(20),\n"
                   "    VERIFICACAO_ERRO      VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "    EXECUCAO              TIMESTAMP,\n"
                   "    EXECUCAO_RESULTADO    VARCHAR(20),\n"
                   "    EXECUCAO_ERRO         VARCHAR(1000) CHARACTER SET WIN1252,\n"
                   "    CATALOGO_ORIGEM       VARCHAR(20),\n"
                   "    CATALOGO_UPLOAD       TIMESTAMP,\n"
                   "    CONSTRAINT PK_ESTACAO PRIMARY KEY (ESTACAO, PASTA)\n"
                   ")");
const QString kCreateStationModule =
    QStringLiteral("CREATE TABLE ESTACAO_MODULO (\n"
                   "    ESTACAO       VARCHAR(100) CHARACTER SET WIN1252 NOT NULL,\n"
                   "    PASTA         VARCHAR(255) CHARACTER SET WIN1252 NOT NULL,\n"
                   "    MODULO        VARCHAR(100) CHARACTER SET WIN1252 NOT NULL,\n"
                   "    VERSAO        VARCHAR(50) CHARACTER SET WIN1252,\n"
                   "    DESATUALIZADO CHAR(1),\n"
                   "    CONSTRAINT PK_ESTACAO_MODULO PRIMARY KEY (ESTACAO, PASTA, MODULO)\n"
                   ")");
// The count is 2 only when both tables exist; one table alone counts as missing.
const QString kTableCount =
    QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                   "('ESTACAO', 'ESTACAO_MODULO')");
// Failure texts are cut to this many characters, the width of the *_ERRO columns.
constexpr int kErrorLength = 1000;

// These codes are stored in the *_RESULTADO columns, and outcomeOf maps them back. Any other
// stored code reads as Failed.
QString outcomeCode(StationOutcome outcome) {
    switch (outcome) {
    case StationOutcome::UpToDate:
        return QStringLiteral("EM DIA");
    case StationOutcome::Updated:
        return QStringLiteral("ATUALIZADA");
    case StationOutcome::Failed:
        break;
    }
    return QStringLiteral("FALHOU");
}

StationOutcome outcomeOf(const QString& code) {
    if (code == QLatin1String("EM DIA"))
        return StationOutcome::UpToDate;
    if (code == QLatin1String("ATUALIZADA"))
        return StationOutcome::Updated;
    return StationOutcome::Failed;
}

// The three event columns run in order from first: timestamp, result code, error text. For
// example, first = 4 reads VERIFICACAO, VERIFICACAO_RESULTADO and VERIFICACAO_ERRO. A null
// timestamp means the event never happened.
std::optional<StationEvent> eventAt(const FirebirdCursor& rows, unsigned first) {
    if (rows.isNull(first))
        return std::nullopt;
    return StationEvent{rows.timestamp(first), outcomeOf(rows.text(first + 1)),
                        rows.text(first + 2)};
}

} // namespace

QString StationReports::outcomeText(StationOutcome outcome) {
    // For example, UpToDate gives "em dia".
    return outcomeCode(outcome).toLower();
}

QString StationReports::sourceText(CatalogueSource source) {
    return source == CatalogueSource::Server ? QStringLiteral("servidor")
                                             : QStringLiteral("repositório");
}

bool StationReports::tablesExist() {
    FirebirdTransaction transaction(m_connection);
    FirebirdStatement statement(transaction, kTableCount);
    FirebirdCursor rows = statement.open();
    // An empty result reads as false, like any count other than 2.
    return rows.next() && rows.integer(0) == 2;
}

// A table another program made meanwhile makes the creation fail; what
// counts is that both tables are there afterwards. The workstations may
// reach the repository under different user names: the first one's tables
// are open to all, granted in the transaction that makes them.
QString StationReports::createTables() {
    // Each table gets its own transaction, so a failure on one does not undo the other. Only the
    // last failure message is kept; the result is empty when both creations succeed.
    QString failure;
    for (const auto& [table, sql] :
         {std::pair{QStringLiteral("ESTACAO"), kCreateStation},
          std::pair{QStringLiteral("ESTACAO_MODULO"), kCreateStationModule}}) {
        try {
            FirebirdTransaction transaction(m_connection);
            FirebirdStatement(transaction, sql).execute();
            FirebirdStatement(transaction, QStringLiteral("GRANT ALL ON %1 TO PUBLIC").arg(table))
                .execute();
            transaction.commit();
        } catch (const DatabaseError& error) {
            // Made by another program, or refused: the check below says.
            failure = error.message();
        }
    }
    return failure;
}

void StationReports::write(const StationReport& report) {
    try {
        if (!tablesExist()) {
            // The second tablesExist decides, not failure, so losing a creation race to another
            // workstation is not an error.
            const QString failure = createTables();
            if (!tablesExist())
                throw Error(QStringLiteral("as tabelas ESTACAO e ESTACAO_MODULO não puderam ser "
                                           "criadas: ") +
                            failure);
        }
        // Only the columns of the report's activity are written (%1 becomes VERIFICACAO or
        // EXECUCAO, for example VERIFICACAO_RESULTADO). The other activity's columns keep their
        // last values.
        const QString event = report.activity == StationActivity::Check
                                  ? QStringLiteral("VERIFICACAO")
                                  : QStringLiteral("EXECUCAO");
        FirebirdTransaction transaction(m_connection);
        // UPDATE OR INSERT on (ESTACAO, PASTA) keeps one row per workstation and folder. An
        // invalid catalogueUpload is stored as NULL. Any outcome other than Failed stores a NULL
        // error, which clears an earlier failure text.
        FirebirdStatement(
            transaction,
            QStringLiteral("UPDATE OR INSERT INTO ESTACAO (ESTACAO, PASTA, USUARIO, "
                           "ULTIMO_CONTATO, CATALOGO_ORIGEM, CATALOGO_UPLOAD, %1, %1_RESULTADO, "
                           "%1_ERRO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (ESTACAO, PASTA)")
                .arg(event))
            .execute(
                {report.host, report.programFolder, report.user, report.time,
                 report.catalogueSource == CatalogueSource::Server ? QStringLiteral("SERVIDOR")
                                                                   : QStringLiteral("REPOSITORIO"),
                 report.catalogueUpload.isValid() ? SqlValue(report.catalogueUpload) : SqlValue(),
                 report.time, outcomeCode(report.outcome),
                 report.outcome == StationOutcome::Failed
                     ? SqlValue(report.firstError.left(kErrorLength))
                     : SqlValue()});
        // The module list is replaced as a whole: old rows are deleted and the new ones inserted,
        // all committed together.
        FirebirdStatement(transaction,
                          QStringLiteral("DELETE FROM ESTACAO_MODULO WHERE ESTACAO = ? AND "
                                         "PASTA = ?"))
            .execute({report.host, report.programFolder});
        FirebirdStatement insert(
            transaction, QStringLiteral("INSERT INTO ESTACAO_MODULO (ESTACAO, PASTA, MODULO, "
                                        "VERSAO, DESATUALIZADO) VALUES (?, ?, ?, ?, ?)"));
        // A module listed twice is kept once, as first listed.
        QSet<QString> written;
        for (const StationModule& module : report.modules) {
            // Names are compared upper-cased. For example, "Mod.exe" followed by "MOD.EXE" stores
            // only the first, which matches the table key as seen by a case-insensitive reader.
            if (written.contains(module.name.toUpper()))
                continue;
            written.insert(module.name.toUpper());
            insert.execute({report.host, report.programFolder, module.name, module.installed,
                            module.outOfDate ? QStringLiteral("S") : QStringLiteral("N")});
        }
        transaction.commit();
    } catch (const Error& error) {
        // Any Error raised in the steps above is rethrown with this prefix, so the caller receives
        // one message form.
        throw Error(QStringLiteral("O estado da estação não foi gravado no repositório: ") +
                    error.message());
    }
}

std::vector<StationState> StationReports::list() {
    std::vector<StationState> stations;
    if (!tablesExist())
        return stations;
    FirebirdTransaction transaction(m_connection);
    FirebirdStatement statement(
        transaction,
        QStringLiteral("SELECT E.ESTACAO, E.PASTA, E.USUARIO, E.ULTIMO_CONTATO, E.VERIFICACAO, "
                       "E.VERIFICACAO_RESULTADO, E.VERIFICACAO_ERRO, E.EXECUCAO, "
                       "E.EXECUCAO_RESULTADO, E.EXECUCAO_ERRO, E.CATALOGO_ORIGEM, "
                       "E.CATALOGO_UPLOAD, (SELECT COUNT(*) FROM ESTACAO_MODULO M WHERE "
                       "M.ESTACAO = E.ESTACAO AND M.PASTA = E.PASTA AND M.DESATUALIZADO = 'S') "
                       "FROM ESTACAO E ORDER BY E.ESTACAO, E.PASTA"));
    FirebirdCursor rows = statement.open();
    while (rows.next())
        stations.push_back({rows.text(0), rows.text(1), rows.text(2), rows.timestamp(3),
                            eventAt(rows, 4), eventAt(rows, 7),
                            rows.text(10) == QLatin1String("REPOSITORIO")
                                ? CatalogueSource::Repository
                                : CatalogueSource::Server,
                            rows.timestamp(11), static_cast<int>(rows.integer(12))});
    return stations;
}

std::vector<StationModuleVersion> StationReports::moduleVersions(const QString& name) {
    std::vector<StationModuleVersion> versions;
    if (!tablesExist())
        return versions;
    FirebirdTransaction transaction(m_connection);
    FirebirdStatement statement(
        transaction,
        QStringLiteral("SELECT ESTACAO, PASTA, VERSAO, DESATUALIZADO FROM ESTACAO_MODULO WHERE "
                       "UPPER(MODULO) = CAST(? AS VARCHAR(100) CHARACTER SET WIN1252) "
                       "ORDER BY ESTACAO, PASTA"));
    // The name is upper-cased to meet UPPER(MODULO), so the lookup ignores letter case.
    FirebirdCursor rows = statement.open({name.toUpper()});
    while (rows.next())
        versions.push_back(
            {rows.text(0), rows.text(1), rows.text(2), rows.text(3) == QLatin1String("S")});
    return versions;
}

} // namespace core
