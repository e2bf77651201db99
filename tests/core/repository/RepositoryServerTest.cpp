/*
 * Runs the repository (core::Tdm) against a real Firebird server that the suite starts once and
 * shares across its tests; if it cannot start, each test is skipped with the reason start() gave.
 * SetUp gives every test a folder of its own on that server, named after the test, and writes
 * atualizador.ini and VELT.INI into the test environment's program folder. The Tdm is built lazily
 * by repository() from those files, so a test can rewrite them first, and resetting dm stands for
 * another workstation arriving. Outcomes are read from the recording notifier, the error messages
 * and the server's own user list.
 */
#include "core/repository/RepositoryContents.h"
#include "core/repository/StationReports.h"
#include "core/repository/Tdm.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/repository/firebird/FirebirdServices.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "repository/FirebirdTestServer.h"
#include "repository/RepositoryTesting.h"
#include "support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

using repository_testing::FirebirdTestServer;
using repository_testing::RecordingNotifier;
using repository_testing::sampleContent;

namespace {

// Given to the test server as its SYSDBA password at start, and written into atualizador.ini so
// the repository can act as that administrator.
const QString kAdministratorPassword = QStringLiteral("Adm-teste-7");

// A port of 127.0.0.1 where nothing listens: a stopped server.
quint16 unusedPort() {
    // Port 0 lets the system pick a free port; the probe closes when it goes out of scope on
    // return, so nothing is left listening on the port returned.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Workstations of an installation whose repository lives on the test's
// Firebird server.
class RepositoryServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QString whyNot;
        // release() hands ownership to the static pointer, which TearDownTestSuite deletes;
        // skipReason is set only when start failed, and SetUp reads it only in that case.
        server = FirebirdTestServer::start(kAdministratorPassword, whyNot).release();
        if (server == nullptr)
            skipReason = new QString(whyNot);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (server == nullptr)
            GTEST_SKIP() << skipReason->toStdString();
        // makeFolder returns a path ending with "/", so base is ".../<test name>/" and serverData
        // becomes ".../<test name>/velt_8/".
        const QString base = server->makeFolder(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        serverData = base + QStringLiteral("velt_8/");
        // The TABDEF folder sits beside the lower-case data folder under the upper-case VELT_8,
        // the layout repositoryFile() expects.
        server->makeFolder(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            QStringLiteral("/VELT_8/TABDEF"));
        env.writeAnsiFile(env.programFolder() + QStringLiteral("atualizador.ini"),
                          QStringLiteral("[Repositorio]\nSenhaAdministrador=") +
                              kAdministratorPassword + QLatin1Char('\n'));
        // Servidor= points every database of the installation at the test server; tests that need
        // another layout call writeVeltIni again.
        writeVeltIni(QStringLiteral("Servidor=") + server->address() + QLatin1Char('\n'));
    }

    void writeVeltIni(const QString& serverKeys) {
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\nSO_Servidor=LINUX\nAno=2024\n"
                                         "Caminho_Base_Dados=") +
                              serverData + QLatin1Char('\n') + serverKeys);
    }

    // Built on first use, so the configuration is read when the test first needs the repository;
    // tests that change atualizador.ini afterwards must reset dm for the change to be seen.
    core::Tdm& repository() {
        if (!dm)
            dm = std::make_unique<core::Tdm>(
                core::Tdm::Services{env, notifier,
                                    [](const QString&) { return QStringLiteral("2.0.0.1"); },
                                    [this](const QString& message) {
                                        writeErrors << message;
                                    }},
                core::UpdaterConfig::load(env.programFolder()));
        return *dm;
    }

    // Asks the server itself, as SYSDBA, for its users, independently of the repository's own
    // connection.
    QStringList serverUsers() {
        core::FirebirdClient* client =
            core::FirebirdClient::load(QLatin1String(core::FirebirdClient::kDefaultLibrary));
        core::FirebirdServices services(*client, server->address(), QStringLiteral("SYSDBA"),
                                        kAdministratorPassword);
        return services.userNames();
    }

    // chopped(7) drops "velt_8/" from serverData: ".../T/velt_8/" becomes ".../T/" and then
    // ".../T/VELT_8/TABDEF/TABEXE.FDB".
    QString repositoryFile() const { return serverData.chopped(7) + "VELT_8/TABDEF/TABEXE.FDB"; }
    // The repository as the engine is asked for it.
    QString repositoryAddress() const { return server->address() + u':' + repositoryFile(); }

    // Rewrites the whole file, so the administrator password must be written again ahead of the
    // extra keys.
    void writeUpdaterIni(const QString& extraKeys) {
        env.writeAnsiFile(env.programFolder() + QStringLiteral("atualizador.ini"),
                          QStringLiteral("[Repositorio]\nSenhaAdministrador=") +
                              kAdministratorPassword + QLatin1Char('\n') + extraKeys);
    }

    static inline FirebirdTestServer* server = nullptr;
    static inline QString* skipReason = nullptr;

    testing_support::TestEnvironment env;
    QString serverData;
    RecordingNotifier notifier;
    QStringList writeErrors;
    std::unique_ptr<core::Tdm> dm;
};

TEST_F(RepositoryServerTest, CreatesUserAndRepositoryOnTheServerAndStores) {
    // The first connection makes both the user and the repository file; the count of 1 also shows
    // the user was not added twice.
    repository().conexaoTabEXE();
    ASSERT_TRUE(repository().conexaoOK()) << notifier.lines().join(u'\n').toStdString();
    EXPECT_TRUE(notifier.notices.isEmpty());
    EXPECT_EQ(serverUsers().count(QStringLiteral("QRNVELT8")), 1);
    EXPECT_TRUE(QFileInfo::exists(repositoryFile()));

    const QString exe = env.path(QStringLiteral("modulo.exe"));
    QFile file(exe);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 300000 bytes, so the stored size check below has a known number.
    file.write(sampleContent("server", 300000));
    file.close();
    EXPECT_TRUE(core::storeAttempted(
        repository().salvaNoBancoEXE(exe, QStringLiteral("modulo.exe"), QStringLiteral("M"),
                                     QStringLiteral("2001"), {}, {}, {}, {}, {}, {}, {})));
    const auto files = core::RepositoryContents(repository().connection()).list();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].versao, QStringLiteral("2001"));
    EXPECT_EQ(files[0].size, 300000);
    EXPECT_TRUE(writeErrors.isEmpty());

    // Another workstation finds the user and the repository in place.
    dm.reset();
    repository().conexaoTabEXE();
    EXPECT_TRUE(repository().conexaoOK());
    EXPECT_EQ(serverUsers().count(QStringLiteral("QRNVELT8")), 1);
    EXPECT_EQ(notifier.beeps, 0);
}

TEST_F(RepositoryServerTest, AFailedCreationBeepsAndReachesTheCallerOnce) {
    // Without the administrator's password the user cannot be made, and the
    // server refuses to create a database for an unknown user: the message
    // names the setting that holds the password.
    env.writeAnsiFile(env.programFolder() + QStringLiteral("atualizador.ini"),
                      QStringLiteral("[Repositorio]\nSenhaAdministrador=errada\n"
                                     "Usuario=NOVOUSUARIO\n"));
    // The server's own words would not say which setting to fill.
    const QString refusal =
        QStringLiteral("o servidor Firebird %1 recusou o administrador SYSDBA com a senha "
                       "configurada. Informe a senha do administrador desse servidor na chave "
                       "SenhaAdministrador da seção [Repositorio] de %2atualizador.ini.")
            .arg(server->address(), env.programFolder());
    try {
        repository().conexaoTabEXE();
        ADD_FAILURE() << "the creation did not fail";
    } catch (const core::DatabaseError& error) {
        // endsWith, since the message carries the repository's own wording ahead of the
        // explanation.
        EXPECT_TRUE(error.message().endsWith(refusal)) << error.message().toStdString();
    }
    // Exactly one beep, and no notice, because the thrown error is what reports the failure.
    EXPECT_EQ(notifier.beeps, 1);
    // The caller tells it: a box of its own would say it twice.
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.lines().join(u'\n').toStdString();
    EXPECT_FALSE(repository().conexaoOK());
    // Checked on the server: the failed attempt left no user behind.
    EXPECT_FALSE(serverUsers().contains(QStringLiteral("NOVOUSUARIO")));
}

// A server that is not running is said once, in Portuguese, and nothing is
// attempted on it: no creation, no tables.
TEST_F(RepositoryServerTest, AServerNotReachedIsSaidOnceAndNothingIsCreatedThere) {
    // Only VELT.INI is redirected; atualizador.ini still holds the right password, so the only
    // fault left is the unreachable address.
    const QString stopped = QStringLiteral("127.0.0.1/") + QString::number(unusedPort());
    writeVeltIni(QStringLiteral("Servidor=") + stopped + QLatin1Char('\n'));
    const QString text =
        QStringLiteral("o servidor Firebird %1 não pôde ser alcançado: nenhum servidor Firebird "
                       "atendeu nesse endereço e porta (ele está parado, ou a porta está errada "
                       "ou bloqueada)")
            .arg(stopped);

    // Unlike a refused creation, an unreachable server does not throw here; the reason is kept in
    // lastOpenError().
    EXPECT_NO_THROW(repository().conexaoTabEXE());
    EXPECT_FALSE(repository().isOpen());
    EXPECT_EQ(repository().lastOpenError(), text);
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.lines().join(u'\n').toStdString();
    EXPECT_EQ(notifier.beeps, 0);
    // The tools that only read see the same words.
    try {
        repository().open();
        ADD_FAILURE() << "a server that is not running was opened";
    } catch (const core::DatabaseError& error) {
        EXPECT_EQ(error.message(), text);
    }
}

TEST_F(RepositoryServerTest, BeforeAnyRunTheRepositoryIsSaidNotToExistYet) {
    try {
        // open() is called without conexaoTabEXE(), and the existence check below shows that
        // open() does not create the file.
        repository().open();
        ADD_FAILURE() << "a repository was opened before any was made";
    } catch (const core::DatabaseError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("ele ainda não existe (%1)").arg(repositoryAddress()));
    }
    EXPECT_FALSE(QFileInfo::exists(repositoryFile()));
}

// The server's reason for a folder it cannot create the repository in tells
// a missing folder from a forbidden one, once. Each case has a user of its
// own, without the right to create databases yet: the administrator's
// creation, made to grant it, meets the folder first and says why.
TEST_F(RepositoryServerTest, ACreationTheFolderStopsGivesTheSystemsReasonOnce) {
    // The TABDEF folder of repositoryFile(), without the trailing file name.
    const QString tabdef = QFileInfo(repositoryFile()).path();
    struct Case {
        const char* user;
        std::function<void()> prepare;
        QString reason;
    };
    // Cases run in order: the first removes the folder, so the second must make it again before
    // changing its owner.
    const std::vector<Case> cases = {
        {"SEMPASTA", [&] { QDir(tabdef).removeRecursively(); },
         QStringLiteral("arquivo ou pasta não encontrado")},
        {"PASTAALHEIA",
         [&] {
             // The superuser's, which the server's account may not write.
             QDir().mkpath(tabdef);
             // chown to root needs the suite's root rights; an ASSERT inside this lambda only
             // returns from the lambda, so the loop still goes on.
             ASSERT_EQ(::chown(QFile::encodeName(tabdef).constData(), 0, 0), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(tabdef).constData(), 0755), 0);
         },
         QStringLiteral("acesso negado")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // A new user name per case makes the server need a creation by the administrator again,
        // which is where the folder is met.
        writeUpdaterIni(QStringLiteral("Usuario=%1\n").arg(QLatin1String(c.user)));
        c.prepare();
        // The notifier is shared across cases, so its counts are cleared before each attempt.
        notifier.notices.clear();
        notifier.beeps = 0;
        // Dropping the Tdm makes repository() build a new one that reads the atualizador.ini just
        // written.
        dm.reset();
        try {
            repository().conexaoTabEXE();
            ADD_FAILURE() << "the creation did not fail";
        } catch (const core::DatabaseError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Não foi possível criar o repositório %1: o "
                                                      "servidor Firebird não pôde criar o "
                                                      "arquivo: %2")
                                           .arg(repositoryAddress(), c.reason));
        }
        EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.lines().join(u'\n').toStdString();
        EXPECT_EQ(notifier.beeps, 1);
        EXPECT_FALSE(QFileInfo::exists(repositoryFile()));
    }
}

TEST_F(RepositoryServerTest, ATableDefinitionsServerAloneGetsTheUserWhileTheFileStaysLocal) {
    testing_support::TestEnvironment local;
    // serverData is replaced before VELT.INI is rewritten, so Caminho_Base_Dados names a folder on
    // this machine rather than on the server.
    serverData = local.path(QStringLiteral("dados/velt_8/"));
    QDir().mkpath(local.path(QStringLiteral("dados/VELT_8/TABDEF")));
    // Only ServidorTABDEF is given: the server is used for its users while the repository path
    // stays local.
    writeVeltIni(QStringLiteral("ServidorTABDEF=") + server->address() + QLatin1Char('\n'));
    env.writeAnsiFile(env.programFolder() + QStringLiteral("atualizador.ini"),
                      QStringLiteral("[Repositorio]\nSenhaAdministrador=") +
                          kAdministratorPassword + QStringLiteral("\nUsuario=TABDEFLOCAL\n"));
    repository().conexaoTabEXE();
    EXPECT_TRUE(repository().conexaoOK());
    EXPECT_TRUE(QFileInfo::exists(local.path(QStringLiteral("dados/VELT_8/TABDEF/TABEXE.FDB"))));
    EXPECT_TRUE(serverUsers().contains(QStringLiteral("TABDEFLOCAL")));
}

} // namespace

// Two workstations reporting at once to a repository on the server that has
// no workstation tables yet: both make them, both are written, and the
// stored files stay as they were.
TEST_F(RepositoryServerTest, TwoWorkstationsReportAtOnce) {
    // The repository is created first; the two threads below then only attach to it.
    repository().conexaoTabEXE();
    ASSERT_TRUE(repository().conexaoOK()) << notifier.lines().join(u'\n').toStdString();
    const core::UpdaterConfig config = core::UpdaterConfig::load(env.programFolder());
    core::FirebirdClient* client =
        core::FirebirdClient::load(QLatin1String(core::FirebirdClient::kDefaultLibrary));
    std::vector<QString> failures(2);
    // Each thread opens its own attachment as the repository user from atualizador.ini and writes
    // only its own slot of failures, so the threads share no connection or result.
    const auto workstation = [&](int index) {
        try {
            core::FirebirdAttachment connection =
                core::FirebirdAttachment::attach(*client, {repositoryAddress(),
                                                           config.repositoryUser,
                                                           config.repositoryPassword,
                                                           {},
                                                           QStringLiteral("WIN1252"),
                                                           3,
                                                           false});
            core::StationReports reports(connection);
            // Ten reports at 09:00:00 to 09:00:09; the module is flagged out of date only for i >
            // 5, and the last report, i = 9, is the one kept.
            for (int i = 0; i < 10; ++i)
                reports.write(
                    {QStringLiteral("ESTAÇÃO%1").arg(index),
                     QStringLiteral("C:\\VELT\\EXE"),
                     QStringLiteral("usuário"),
                     QDateTime(QDate(2024, 3, 6), QTime(9, 0, i)),
                     core::StationActivity::Check,
                     core::StationOutcome::UpToDate,
                     {},
                     core::CatalogueSource::Server,
                     {},
                     {{QStringLiteral("contabil.exe"), QStringLiteral("8.1.2.3"), i > 5}}});
            connection.detach();
        } catch (const std::exception& error) {
            failures[index] = QString::fromUtf8(error.what());
        }
    };
    std::thread first(workstation, 0);
    std::thread second(workstation, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures, (std::vector<QString>{QString(), QString()}));

    // Stations are expected in host order, so index 0 is ESTAÇÃO0 and index 1 ESTAÇÃO1.
    const auto stations = core::StationReports(repository().connection()).list();
    ASSERT_EQ(stations.size(), 2U);
    for (int index = 0; index < 2; ++index) {
        EXPECT_EQ(stations[index].host, QStringLiteral("ESTAÇÃO%1").arg(index));
        EXPECT_EQ(stations[index].user, QStringLiteral("usuário"));
        EXPECT_EQ(stations[index].lastCheck->time, QDateTime(QDate(2024, 3, 6), QTime(9, 0, 9)));
        EXPECT_EQ(stations[index].modulesOutOfDate, 1);
    }
    // The name is asked in capitals while the reports used "contabil.exe", so both stations are
    // found only if the lookup ignores case.
    EXPECT_EQ(core::StationReports(repository().connection())
                  .moduleVersions(QStringLiteral("CONTABIL.EXE"))
                  .size(),
              2U);
    // Workstation reports must leave the stored files untouched; none were stored in this test.
    EXPECT_TRUE(core::RepositoryContents(repository().connection()).list().empty());
}
