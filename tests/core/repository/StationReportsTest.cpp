/*
 * Tests core::StationReports on a local repository that has the creation script's tables and one
 * row in ATUALIZACAO, but no workstation tables. They check that the first use makes those tables
 * without touching existing rows, how later reports replace earlier state, the Portuguese message
 * for a report that cannot be written, two threads writing at once, and a second database user
 * writing into tables that another user made. Every database is reached through the embedded
 * engine, either via LocalDatabase or with a FirebirdAttachment opened directly.
 */
#include "core/repository/StationReports.h"

#include "core/repository/CreationScript.h"
#include "core/repository/firebird/FirebirdAttachment.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/support/Error.h"
#include "repository/RepositoryTesting.h"
#include "support/QStringPrinting.h"

#include <QDir>
#include <gtest/gtest.h>
#include <thread>

using repository_testing::LocalDatabase;
using repository_testing::LocalInstallation;

namespace {

using core::CatalogueSource;
using core::StationActivity;
using core::StationOutcome;

// A repository as an older version made it: its tables and one stored
// file, none of the workstations' tables.
class StationReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Created and filled with its own attachment, which ends with SetUp; each test opens the
        // file again.
        LocalDatabase made = LocalDatabase::create(installation.repositoryPath());
        core::runScript(made.connection(), core::repositoryCreationScript());
        made.execute(QStringLiteral("INSERT INTO ATUALIZACAO (CODIGO, ARQUIVO, VERSAO) VALUES "
                                    "(1, 'contabil.exe', '8123')"));
    }

    // firstError is filled only for Failed outcomes; contabil.exe is reported current and
    // folha.exe out of date, so a full report counts one module out of date.
    static core::StationReport report(const QString& host, StationActivity activity,
                                      StationOutcome outcome, const QDateTime& time) {
        return {host,
                QStringLiteral("C:\\VELT\\EXE"),
                QStringLiteral("joão"),
                time,
                activity,
                outcome,
                outcome == StationOutcome::Failed ? QStringLiteral("Sem conexão com o servidor")
                                                  : QString(),
                CatalogueSource::Repository,
                QDateTime(QDate(2024, 3, 5), QTime(14, 30)),
                {{QStringLiteral("contabil.exe"), QStringLiteral("8.1.2.3"), false},
                 {QStringLiteral("folha.exe"), QStringLiteral("05/03/2024"), true}}};
    }

    LocalInstallation installation;
    const QDateTime when{QDate(2024, 3, 6), QTime(9, 0)};
};

TEST_F(StationReportsTest, AnOlderRepositoryGetsTheTablesAndKeepsItsRows) {
    // The first StationReports on this file makes the workstation tables, so the listing starts
    // empty.
    LocalDatabase database(installation.repositoryPath());
    core::StationReports reports(database.connection());
    EXPECT_TRUE(reports.list().empty());

    reports.write(
        report(QStringLiteral("SALA1"), StationActivity::Check, StationOutcome::UpToDate, when));
    reports.write(report(QStringLiteral("SALA1"), StationActivity::Run, StationOutcome::Failed,
                         when.addSecs(60)));
    core::StationReport other = report(QStringLiteral("SALA2"), StationActivity::Run,
                                       StationOutcome::Updated, when.addDays(1));
    // Dropping folha.exe leaves SALA2 with only a current module, hence 0 out of date below.
    other.modules.pop_back();
    reports.write(other);

    const std::vector<core::StationState> stations = reports.list();
    ASSERT_EQ(stations.size(), 2U);
    const core::StationState& first = stations[0];
    EXPECT_EQ(first.host, QStringLiteral("SALA1"));
    EXPECT_EQ(first.programFolder, QStringLiteral("C:\\VELT\\EXE"));
    EXPECT_EQ(first.user, QStringLiteral("joão"));
    // lastReport follows the latest report of either kind (when + 60 s), while lastCheck and
    // lastRun each keep their own latest.
    EXPECT_EQ(first.lastReport, when.addSecs(60));
    ASSERT_TRUE(first.lastCheck && first.lastRun);
    // The run did not take the check's place.
    EXPECT_EQ(first.lastCheck->time, when);
    EXPECT_EQ(first.lastCheck->outcome, StationOutcome::UpToDate);
    EXPECT_EQ(first.lastRun->outcome, StationOutcome::Failed);
    EXPECT_EQ(first.lastRun->firstError, QStringLiteral("Sem conexão com o servidor"));
    EXPECT_EQ(first.catalogueSource, CatalogueSource::Repository);
    EXPECT_EQ(first.catalogueUpload, QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    EXPECT_EQ(first.modulesOutOfDate, 1);
    EXPECT_FALSE(stations[1].lastCheck);
    EXPECT_EQ(stations[1].lastRun->outcome, StationOutcome::Updated);
    EXPECT_EQ(stations[1].modulesOutOfDate, 0);

    // Asked in capitals for "folha.exe"; only SALA1 reported it, since SALA2's copy was removed.
    const auto versions = reports.moduleVersions(QStringLiteral("FOLHA.EXE"));
    ASSERT_EQ(versions.size(), 1U);
    EXPECT_EQ(versions[0].host, QStringLiteral("SALA1"));
    EXPECT_EQ(versions[0].installed, QStringLiteral("05/03/2024"));
    EXPECT_TRUE(versions[0].outOfDate);

    // A later report's modules replace the earlier ones.
    core::StationReport updated = report(QStringLiteral("SALA1"), StationActivity::Check,
                                         StationOutcome::UpToDate, when.addDays(3));
    // Only contabil.exe is reported now, so folha.exe must disappear and the out-of-date count
    // drop to 0.
    updated.modules = {{QStringLiteral("contabil.exe"), QStringLiteral("8.1.2.4"), false}};
    reports.write(updated);
    EXPECT_TRUE(reports.moduleVersions(QStringLiteral("folha.exe")).empty());
    EXPECT_EQ(reports.list()[0].modulesOutOfDate, 0);

    // The row SetUp inserted is still there, unchanged.
    EXPECT_EQ(database.rows(QStringLiteral("SELECT ARQUIVO, VERSAO FROM ATUALIZACAO")),
              (QList<QStringList>{{QStringLiteral("contabil.exe"), QStringLiteral("8123")}}));
}

TEST_F(StationReportsTest, AReportThatCannotBeWrittenSaysWhyInPortuguese) {
    LocalDatabase database(installation.repositoryPath());
    // A 300-character host name is too long to be stored, so the write must fail.
    core::StationReport tooLong = report(QString(300, QLatin1Char('x')), StationActivity::Check,
                                         StationOutcome::UpToDate, when);
    try {
        core::StationReports(database.connection()).write(tooLong);
        FAIL() << "written";
    } catch (const core::Error& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("O estado da estação não foi gravado no repositório: ")))
            << error.message().toStdString();
    }
    // The failed write left no station row behind.
    EXPECT_TRUE(core::StationReports(database.connection()).list().empty());
}

// Two workstations that report for the first time at once both make the
// tables; each finds them made and writes.
TEST_F(StationReportsTest, TwoWorkstationsWritingAtOnceBothWrite) {
    constexpr int kReports = 15;
    std::vector<QString> failures(2);
    // Each thread opens its own attachment; 15 reports at when + 0 s to 14 s, so the last kept
    // time is 09:00:14.
    const auto writer = [&](int index) {
        try {
            LocalDatabase database(installation.repositoryPath());
            core::StationReports reports(database.connection());
            for (int i = 0; i < kReports; ++i)
                reports.write(report(QStringLiteral("SALA%1").arg(index), StationActivity::Run,
                                     StationOutcome::Updated, when.addSecs(i)));
        } catch (const std::exception& error) {
            failures[index] = QString::fromUtf8(error.what());
        }
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures, (std::vector<QString>{QString(), QString()}));
    LocalDatabase database(installation.repositoryPath());
    // The timestamp is cast to text for exact comparison, and each station ends with 2 module rows
    // because a later report replaces the earlier modules rather than adding to them.
    EXPECT_EQ(
        database.rows(
            QStringLiteral("SELECT ESTACAO, CAST(EXECUCAO AS VARCHAR(24)), (SELECT COUNT(*) FROM "
                           "ESTACAO_MODULO M WHERE M.ESTACAO = E.ESTACAO) FROM "
                           "ESTACAO E ORDER BY ESTACAO")),
        (QList<QStringList>{{QStringLiteral("SALA0"), QStringLiteral("2024-03-06 09:00:14.0000"),
                             QStringLiteral("2")},
                            {QStringLiteral("SALA1"), QStringLiteral("2024-03-06 09:00:14.0000"),
                             QStringLiteral("2")}}));
}

// The tables the repository's owner made on its first report are written
// by a workstation that reaches the repository under another user name.
TEST_F(StationReportsTest, TablesMadeByTheOwnerAreWrittenUnderAnotherUser) {
    core::FirebirdClient* client =
        core::FirebirdClient::load(QLatin1String(core::FirebirdClient::kDefaultLibrary));
    ASSERT_NE(client, nullptr);
    // A separate file, so the tables here are made by ESTACAO_A rather than by SetUp's SYSDBA.
    const QString path = installation.tabdefFolder() + QStringLiteral("OUTRO.FDB");
    const auto as = [&](const QString& user) {
        return core::ConnectionParameters{path, user, {}, {}, QStringLiteral("WIN1252"), 3, true};
    };
    {
        core::FirebirdAttachment made =
            core::FirebirdAttachment::create(*client, as(QStringLiteral("ESTACAO_A")), {});
        core::runScript(made, core::repositoryCreationScript());
        made.detach();
    }
    // ESTACAO_A reports first and so makes the workstation tables; ESTACAO_B then writes into
    // tables owned by another user.
    for (const QString& user : {QStringLiteral("ESTACAO_A"), QStringLiteral("ESTACAO_B")}) {
        core::FirebirdAttachment connection = core::FirebirdAttachment::attach(*client, as(user));
        EXPECT_NO_THROW(
            core::StationReports(connection)
                .write(report(user, StationActivity::Check, StationOutcome::UpToDate, when)))
            << user.toStdString();
        // Detached before the next user attaches, so the two never hold the file at once.
        connection.detach();
    }
    EXPECT_EQ(LocalDatabase(path).rows(QStringLiteral("SELECT ESTACAO FROM ESTACAO ORDER BY 1")),
              (QList<QStringList>{{QStringLiteral("ESTACAO_A")}, {QStringLiteral("ESTACAO_B")}}));
}
} // namespace
