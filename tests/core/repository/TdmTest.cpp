/*
 * Tests drive core::Tdm, the repository of installed files, through a fixture that builds it on
 * first use from the test installation, a recording notifier, a version lookup read from the
 * versions table and an error handler that passes messages to traduzErroBanco. Each test opens the
 * repository with conexaoTabEXE, stores catalogue records through salvaNoBancoEXE, and then checks
 * the result two ways: by querying the database file over a separate LocalDatabase connection, and
 * by reading the notices and beeps the notifier recorded. dm.reset() discards the Tdm, so the next
 * repository() call builds a new one that sees the changed client name, ini file, domain or
 * database file. Tests that need the superuser's rights, an installed isql-fb or a system client
 * library skip themselves when these are missing.
 */
#include "core/repository/Tdm.h"

#include "core/errors/RepositoryErrors.h"
#include "core/repository/CreationScript.h"
#include "core/repository/RepositoryContents.h"
#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "core/support/NoticeText.h"
#include "repository/RepositoryTesting.h"
#include "support/FileContents.h"
#include "support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using repository_testing::LocalDatabase;
using repository_testing::LocalInstallation;
using repository_testing::RecordingNotifier;
using repository_testing::sampleContent;

namespace {

// A yearly database that is never there: write errors fall back to their
// plain messages.
class NoYearlyDatabase : public core::YearlyDatabase {
public:
    // Both accessors throw instead of returning, so any code that reads settings or takes the
    // maintenance lock from the yearly database gets an exception here, never data.
    DetailSettings detailSettings() override { throw std::runtime_error("none"); }
    MaintenanceLock maintenanceLock() override { throw std::runtime_error("none"); }
};

// One catalogue record, as the download run hands it over.
struct Record {
    // The catalogue name, written to ARQUIVO and matched against stored rows with letter case
    // ignored; it is also the file read from the program folder unless installed is set.
    QString arquivo;
    // Passed as both version arguments of salvaNoBancoEXE; it must read as a number, since an
    // empty value makes the store throw ConversionError.
    QString versao;
    // The description, date, hour and size defaults come back unchanged in the stored row, e.g.
    // "1234.5" read back from the DOUBLE PRECISION column TAMANHO.
    QString descricao = QStringLiteral("Módulo de teste");
    QString data = QStringLiteral("05/03/2024");
    QString hora = QStringLiteral("14:30:15");
    QString tamanho = QStringLiteral("1234.5");
    QString installed = {}; // the installed file's name when it differs from arquivo
};

// Fixture whose members outlive every Tdm the tests build; the lambdas capture this, so later
// edits to versions are seen by a Tdm that already exists.
class TdmTest : public ::testing::Test {
protected:
    LocalInstallation installation;
    RecordingNotifier notifier;
    NoYearlyDatabase yearly;
    // The installed files' versions, by file name ("0" when absent).
    QHash<QString, QString> versions;
    // Read only when repository() builds a Tdm, so a test must change it before its first
    // repository() call or after dm.reset().
    QString defaultClient = QLatin1String("libfbclient.so.2");
    // Stays null until repository() is called; resetting it forces the next open to start from
    // scratch.
    std::unique_ptr<core::Tdm> dm;

    // Builds the Tdm lazily, so a test can change the environment, the ini file or defaultClient
    // first and still have its first call see those changes.
    core::Tdm& repository() {
        if (!dm)
            dm = std::make_unique<core::Tdm>(
                core::Tdm::Services{installation.env, notifier,
                                    [this](const QString& path) {
                                        // Only the file name is looked up and the folder is
                                        // dropped: ".../abc.exe" reads versions["abc.exe"], and a
                                        // file absent from the table gets "0", which the store
                                        // treats as having no version.
                                        return versions.value(QFileInfo(path).fileName(),
                                                              QStringLiteral("0"));
                                    },
                                    [this](const QString& message) {
                                        // Database errors reach traduzErroBanco with the throwing
                                        // yearly database and the same notifier, so their notices
                                        // count toward the totals the tests assert.
                                        core::traduzErroBanco(message, yearly, notifier, {});
                                    }},
                core::UpdaterConfig::defaults(), defaultClient);
        return *dm;
    }

    // Reads the installed name when one is given and the catalogue name otherwise; the state, user
    // and upload time are fixed, and they appear in the full row checked by the archive test.
    core::StoreOutcome storeOutcome(const Record& record) {
        return repository().salvaNoBancoEXE(
            installation.exeFolder() +
                (record.installed.isEmpty() ? record.arquivo : record.installed),
            record.arquivo, record.descricao, record.versao, record.versao, record.data,
            record.hora, record.tamanho, QStringLiteral("SP"), QStringLiteral("ana"),
            QDateTime(QDate(2024, 3, 6), QTime(9, 5)));
    }

    // Reduces the outcome to a bool; as the tests below show, Stored, NoVersion and Failed count
    // as attempted, while NoFile, SameVersion, StoringOff and Closed do not.
    bool store(const Record& record) { return core::storeAttempted(storeOutcome(record)); }

    // Opens the repository as the run does, creating it when missing.
    void connect() {
        // Opens the repository, creating the file when it is missing; on failure the message lists
        // every notice so far.
        repository().conexaoTabEXE();
        ASSERT_TRUE(repository().conexaoOK()) << notifier.lines().join(u'\n').toStdString();
    }

    // Each call opens a fresh connection of its own, apart from the Tdm's, so rows written through
    // it are visible to the Tdm only after they are committed.
    LocalDatabase database() { return LocalDatabase(installation.repositoryPath()); }

    // The column order matters: tests read cells by position, e.g. index 2 is VERSAO and mid(4, 2)
    // gives NOMEARQSALVO and EXTARQSALVO.
    QList<QStringList> storedRows() {
        return database().rows(QStringLiteral(
            "SELECT CODIGO, ARQUIVO, VERSAO, VERSAOSTR, NOMEARQSALVO, EXTARQSALVO, DESCRICAO, "
            "DATA, HORA, TAMANHO, ESTADO, USUARIO, DATAHORAUPLOAD FROM ATUALIZACAO ORDER BY "
            "CODIGO"));
    }

    // The CODIGO key is bound as a qint64 parameter, not placed into the SQL text.
    QByteArray storedContent(int codigo) {
        return database().blob(
            QStringLiteral("SELECT ARQUIVOSALVO FROM ATUALIZACAO WHERE CODIGO = ?"),
            {qint64(codigo)});
    }
};

TEST(CreationScript, IsTheFamilysScriptWithAnEmptyLineAfterEachStatement) {
    // Every statement ends with a semicolon followed by a blank line, except the final COMMIT
    // WORK.
    const QString expected = QStringLiteral(
        "CREATE DOMAIN V20 AS VARCHAR(20) CHARACTER SET WIN1252 COLLATE WIN_PTBR;\n\n"
        "CREATE DOMAIN V50 AS VARCHAR(50) CHARACTER SET WIN1252 COLLATE WIN_PTBR;\n\n"
        "CREATE DOMAIN V200 AS VARCHAR(200) CHARACTER SET WIN1252 COLLATE WIN_PTBR;\n\n"
        "CREATE DOMAIN V255 AS VARCHAR(255) CHARACTER SET WIN1252 COLLATE WIN_PTBR;\n\n"
        "CREATE TABLE ATUALIZACAO (\n"
        "    CODIGO         INTEGER NOT NULL,\n"
        "    ARQUIVO        V50,\n"
        "    DESCRICAO      V255,\n"
        "    VERSAO         V20,\n"
        "    VERSAOSTR      V20,\n"
        "    DATA           DATE,\n"
        "    HORA           TIME,\n"
        "    TAMANHO        DOUBLE PRECISION,\n"
        "    ESTADO         VARCHAR(2),\n"
        "    USUARIO        V200,\n"
        "    DATAHORAUPLOAD TIMESTAMP,\n"
        "    ARQUIVOSALVO   BLOB SUB_TYPE 0 SEGMENT SIZE 4096,\n"
        "    NOMEARQSALVO   V50,\n"
        "    EXTARQSALVO    VARCHAR(10)\n"
        ");\n\n"
        "ALTER TABLE ATUALIZACAO ADD CONSTRAINT PK_ATUALIZACAO PRIMARY KEY (CODIGO);\n\n"
        "CREATE TABLE CONFIG (\n"
        "    NOMEPARAM       V50 NOT NULL,\n"
        "    VALOR           VARCHAR(1)\n"
        ");\n\n"
        "ALTER TABLE CONFIG ADD CONSTRAINT PK_CONFIG PRIMARY KEY (NOMEPARAM);\n\n"
        "COMMIT WORK;");
    EXPECT_EQ(core::repositoryCreationScript(), expected);
    // Nine statements: four domains, two tables, two primary keys and the commit; the first and
    // last checks show that the closing semicolon is removed from each statement.
    const QStringList statements = core::scriptStatements(expected);
    ASSERT_EQ(statements.size(), 9);
    EXPECT_EQ(statements.first(),
              QStringLiteral("CREATE DOMAIN V20 AS VARCHAR(20) CHARACTER SET WIN1252 COLLATE "
                             "WIN_PTBR"));
    EXPECT_EQ(statements.last(), QStringLiteral("COMMIT WORK"));
}

TEST_F(TdmTest, CreatesAMissingRepositoryWithItsOwnerAndSchema) {
    // Building the Tdm alone opens nothing; conexaoOK turns true only after conexaoTabEXE
    // succeeds.
    EXPECT_FALSE(repository().conexaoOK());
    connect();
    EXPECT_TRUE(QFileInfo::exists(installation.repositoryPath()));
    EXPECT_TRUE(notifier.notices.isEmpty());

    LocalDatabase db = database();
    // Page size, dialect, forced writes and owner are read from the engine's monitoring table; the
    // owner is compared exactly as stored.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT MON$PAGE_SIZE, MON$SQL_DIALECT, MON$FORCED_WRITES, "
                                     "MON$OWNER FROM MON$DATABASE")),
              (QList<QStringList>{{"16384", "3", "1", "QRNVELT8"}}));
    // ORDER BY 2 sorts the domains by their declared length, giving the order 20, 50, 200, 255.
    EXPECT_EQ(db.rows(QStringLiteral(
                  "SELECT F.RDB$FIELD_NAME, F.RDB$FIELD_LENGTH, C.RDB$COLLATION_NAME FROM "
                  "RDB$FIELDS F JOIN RDB$COLLATIONS C ON C.RDB$CHARACTER_SET_ID = "
                  "F.RDB$CHARACTER_SET_ID AND C.RDB$COLLATION_ID = F.RDB$COLLATION_ID WHERE "
                  "F.RDB$FIELD_NAME IN ('V20', 'V50', 'V200', 'V255') ORDER BY 2")),
              (QList<QStringList>{{"V20", "20", "WIN_PTBR"},
                                  {"V50", "50", "WIN_PTBR"},
                                  {"V200", "200", "WIN_PTBR"},
                                  {"V255", "255", "WIN_PTBR"}}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT RDB$CONSTRAINT_NAME, RDB$RELATION_NAME FROM "
                                     "RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = "
                                     "'PRIMARY KEY' ORDER BY 1")),
              (QList<QStringList>{{"PK_ATUALIZACAO", "ATUALIZACAO"}, {"PK_CONFIG", "CONFIG"}}));
    // Fourteen columns, matching the ATUALIZACAO definition in the creation script.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                     "RDB$RELATION_NAME = 'ATUALIZACAO'")),
              (QList<QStringList>{{"14"}}));
}

TEST_F(TdmTest, AnExistingRepositoryIsOpenedAgainWithoutChange) {
    // The second connect runs on a new Tdm over the file the first one created; no notice and no
    // beep means the file was not created again.
    connect();
    dm.reset();
    connect();
    EXPECT_TRUE(notifier.notices.isEmpty());
    EXPECT_EQ(notifier.beeps, 0);
}

TEST_F(TdmTest, TheSharingSwitchTurnsStoringOff) {
    connect();
    installation.writeExe(QStringLiteral("abc.exe"), sampleContent("abc"));
    versions[QStringLiteral("abc.exe")] = QStringLiteral("1.0.0.0");
    // The switch is written over a separate connection, and conexaoTabEXE is called again so that
    // the Tdm reads it.
    database().execute(QStringLiteral("INSERT INTO CONFIG VALUES (?, ?)"),
                       {QStringLiteral("ATUALIZA_PELO_COMPARTILHAMENTO"), QStringLiteral("S")});

    repository().conexaoTabEXE();
    // The file stays open but storing is off, so the store returns StoringOff and writes no row.
    EXPECT_TRUE(repository().isOpen());
    EXPECT_FALSE(repository().conexaoOK());
    const core::StoreOutcome outcome =
        storeOutcome({QStringLiteral("abc.exe"), QStringLiteral("1000")});
    EXPECT_FALSE(core::storeAttempted(outcome));
    EXPECT_EQ(outcome, core::StoreOutcome::StoringOff);
    EXPECT_TRUE(storedRows().isEmpty());

    // Turning the value back to 'N' and calling conexaoTabEXE on the same Tdm restores storing, so
    // the switch is reread on every call.
    database().execute(QStringLiteral("UPDATE CONFIG SET VALOR = 'N'"));
    repository().conexaoTabEXE();
    EXPECT_TRUE(repository().conexaoOK());
}

TEST_F(TdmTest, ARepositoryWithoutConfigGetsOneAndStores) {
    connect();
    // The Tdm is dropped before the table is, so its connection does not hold CONFIG while it is
    // removed.
    dm.reset();
    database().execute(QStringLiteral("DROP TABLE CONFIG"));
    connect();
    // The next open creates CONFIG again together with its primary key.
    EXPECT_EQ(database().rows(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                                             "WHERE RDB$CONSTRAINT_NAME = 'PK_CONFIG'")),
              (QList<QStringList>{{"1"}}));
}

TEST_F(TdmTest, TheFamilysOwnDomainsNeverCreateARepository) {
    // Leading and trailing spaces and a different letter case still count as the refused domain,
    // and in both cases no file is created.
    for (const QString& domain : {QStringLiteral(" tavrelin "), QStringLiteral("TavrelinLocal")}) {
        SCOPED_TRACE(domain.toStdString());
        installation.env.setVariable(QStringLiteral("USERDOMAIN"), domain);
        dm.reset();
        repository().conexaoTabEXE();
        EXPECT_FALSE(repository().conexaoOK());
        EXPECT_FALSE(QFileInfo::exists(installation.repositoryPath()));
    }
    // A domain that only contains the word is not refused and opens as usual.
    installation.env.setVariable(QStringLiteral("USERDOMAIN"), QStringLiteral("DCTAVRELIN"));
    dm.reset();
    connect();
}

TEST_F(TdmTest, AMissingClientLibraryIsReportedAndNothingIsOpened) {
    // Set before the first repository() call; the expected notice puts the program folder in front
    // of the name, so a bare name is looked for beside the program.
    defaultClient = QStringLiteral("libfbclient_ausente.so.2");
    repository().conexaoTabEXE();
    EXPECT_FALSE(repository().conexaoOK());
    EXPECT_EQ(notifier.lines(),
              QStringList{QStringLiteral("Erro na Base de Dados\tUm arquivo DLL necessário para o "
                                         "correto funcionamento do sistema não foi encontrado (") +
                          installation.env.programFolder() +
                          QStringLiteral("libfbclient_ausente.so.2) !!!")});
    EXPECT_EQ(notifier.notices.first().icon, core::NoticeIcon::Error);
    EXPECT_FALSE(notifier.notices.first().owned);
    EXPECT_FALSE(QFileInfo::exists(installation.repositoryPath()));
}

TEST_F(TdmTest, AClientLibraryBesideTheProgramIsAccepted) {
    QString system;
    // All three folders are checked and the last one holding the library wins, so /lib/ is used
    // when it has one.
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/", "/usr/lib/", "/lib/"}) {
        if (QFileInfo::exists(QLatin1String(folder) + QLatin1String("libfbclient.so.2")))
            system = QLatin1String(folder) + QLatin1String("libfbclient.so.2");
    }
    if (system.isEmpty())
        GTEST_SKIP() << "no libfbclient.so.2 in the usual folders";
    defaultClient = QStringLiteral("libfbclient_local.so.2");
    // A link named after the client beside the program is enough for the open to succeed without a
    // notice.
    ASSERT_TRUE(QFile::link(system, installation.env.programFolder() + defaultClient));
    connect();
    EXPECT_TRUE(notifier.notices.isEmpty());
}

// With the superuser's rights, a client library another user may have put in
// place is never loaded: the system's is taken instead.
TEST(FirebirdClientLocation, TheSuperuserTakesOnlyLibrariesNobodyElseMayChange) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule applies to the superuser";
    const QTemporaryDir root;
    const QString trusted = root.filePath(QStringLiteral("confiavel/"));
    const QString open = root.filePath(QStringLiteral("aberta/"));
    for (const QString& folder : {trusted, open}) {
        QDir().mkpath(folder);
        QFile(folder + QStringLiteral("libcliente.so")).open(QIODevice::WriteOnly);
    }
    ::chmod(QFile::encodeName(open).constData(), 0777);
    const QString name = QStringLiteral("libcliente.so");
    const QString system = QLatin1String(core::FirebirdClient::kDefaultLibrary);
    // From these results: a bare name found in the trusted folder comes back as its full path; in
    // the open folder the bare name is returned unchanged; a path into the open folder is replaced
    // by the system default; a path into the trusted folder is kept whatever the second folder is.
    EXPECT_EQ(core::FirebirdClient::locate(name, trusted), trusted + name);
    EXPECT_EQ(core::FirebirdClient::locate(name, open), name);
    EXPECT_EQ(core::FirebirdClient::locate(open + name, trusted), system);
    EXPECT_EQ(core::FirebirdClient::locate(trusted + name, open), trusted + name);
}

TEST_F(TdmTest, AMissingLibraryNamedByTheDllKeyCancelsEveryOpen) {
    // The library named by the DLL key in the ini replaces the client library.
    installation.writeVeltIni(QStringLiteral("DLL=libnaoexiste.so\n"));
    repository().conexaoTabEXE();
    EXPECT_FALSE(repository().conexaoOK());
    const QString message =
        QStringLiteral("Erro na Base de Dados\tUm arquivo DLL necessário para o correto "
                       "funcionamento do sistema não foi encontrado (libnaoexiste.so) !!! "
                       "\\r\\rSOLUÇÃO:\\rMarque a opção \"Biblioteca para Conexão Nova "
                       "(Apoio)\".");
    // One conexaoTabEXE call yields the same notice twice, and no repository file is created.
    EXPECT_EQ(notifier.lines(), (QStringList{message, message}));
    EXPECT_FALSE(QFileInfo::exists(installation.repositoryPath()));
}

TEST_F(TdmTest, AFileHeldByAnotherEngineIsReportedBusyAndNotCreatedAgain) {
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    connect();
    dm.reset();
    // The file's bytes are kept so that, once the other process quits, its size can be compared to
    // show it was not made again.
    const QByteArray before = [&] {
        QFile file(installation.repositoryPath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    // isql opens the file with an engine that keeps it for itself.
    QProcess holder;
    // FIREBIRD is removed from the child's environment, so isql runs with the system's own setup
    // rather than the one this process may carry.
    QProcessEnvironment systemRoot = QProcessEnvironment::systemEnvironment();
    systemRoot.remove(QStringLiteral("FIREBIRD"));
    holder.setProcessEnvironment(systemRoot);
    holder.start(
        isql, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), installation.repositoryPath()});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("SELECT 1 FROM RDB$DATABASE;\n");
    // Waiting for isql's first output makes sure it holds the file before the repository tries to
    // open it.
    ASSERT_TRUE(holder.waitForReadyRead(10000));

    repository().conexaoTabEXE();
    EXPECT_FALSE(repository().isOpen());
    EXPECT_FALSE(repository().conexaoOK());
    // The engine's reason is kept in lastOpenError, which ends the notice text after a \r.
    EXPECT_TRUE(repository().lastOpenError().contains(QStringLiteral("lock")))
        << repository().lastOpenError().toStdString();
    // The engine's reason is shown once.
    ASSERT_EQ(notifier.notices.size(), 1) << notifier.lines().join(u'\n').toStdString();
    EXPECT_EQ(notifier.notices[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(notifier.notices[0].icon, core::NoticeIcon::Error);
    EXPECT_EQ(notifier.notices[0].text,
              QStringLiteral("O repositório \"") + installation.repositoryPath() +
                  QStringLiteral("\" não pôde ser aberto:\r") + repository().lastOpenError());
    // One beep goes with the single notice.
    EXPECT_EQ(notifier.beeps, 1);

    // Quitting isql releases the file; the later connect must then open the same file, with no
    // rows and the same size.
    holder.write("QUIT;\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    connect();
    EXPECT_EQ(storedRows().size(), 0);
    EXPECT_EQ(QFileInfo(installation.repositoryPath()).size(), before.size());
}

TEST_F(TdmTest, AFileThatIsNotADatabaseIsReportedAndKeptAsItIs) {
    // Arbitrary bytes where the database should be; the engine reports them as not a valid
    // database.
    const QByteArray damaged = sampleContent("not a database", 20000);
    QFile file(installation.repositoryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    repository().conexaoTabEXE();
    EXPECT_FALSE(repository().isOpen());
    EXPECT_FALSE(repository().conexaoOK());
    ASSERT_EQ(notifier.notices.size(), 1) << notifier.lines().join(u'\n').toStdString();
    EXPECT_TRUE(notifier.notices[0].text.contains(QStringLiteral("not a valid database")))
        << notifier.notices[0].text.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The damaged file is left byte for byte as it was, not removed or replaced.
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(TdmTest, AMissingTableDefinitionsFolderIsNamedAndNothingIsCreated) {
    const QString folder = installation.tabdefFolder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The message names the repository's folder in native separators, not the deleted TABDEF path
    // itself.
    const QString text = QStringLiteral("A pasta de definição das tabelas (TABDEF) não foi "
                                        "encontrada: ") +
                         QDir::toNativeSeparators(QFileInfo(installation.repositoryPath()).path());

    // conexaoTabEXE reports the problem through the notifier and lastOpenError without throwing,
    // and does not create the folder again.
    EXPECT_NO_THROW(repository().conexaoTabEXE());
    EXPECT_FALSE(repository().conexaoOK());
    EXPECT_EQ(notifier.lines(), QStringList{QStringLiteral("Erro\t") + text});
    EXPECT_EQ(repository().lastOpenError(), text);
    EXPECT_FALSE(QFileInfo::exists(folder));

    // The tools that only read see the same message.
    try {
        // open() is the entry used by read-only callers; it throws a core::Error carrying the same
        // text instead.
        repository().open();
        ADD_FAILURE() << "the repository opened without its folder";
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(), text);
    }
}

// With the superuser's rights, a repository a user may redirect is neither
// attached to, created nor locked: through the user's link in his folder, a
// database of the superuser's is left as it was.
TEST_F(TdmTest, TheSuperuserUsesNoRepositoryAUserMayRedirect) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule applies to the superuser";
    // Numeric id given to the folder and the link, so both belong to an ordinary user rather than
    // the superuser.
    constexpr uid_t kNobody = 65534;
    const QTemporaryDir superusers;
    const QString target = superusers.filePath(QStringLiteral("TABEXE.FDB"));
    LocalDatabase::create(target);
    const QByteArray kept = testing_support::fileBytes(target);
    const QString folder = installation.tabdefFolder();
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "a link to the superuser's database" : "nothing planted");
        // The folder is handed to that user before each case, so another user could change what it
        // holds.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
        if (linked) {
            ASSERT_TRUE(QFile::link(target, installation.repositoryPath()));
            ::lchown(QFile::encodeName(installation.repositoryPath()).constData(), kNobody,
                     kNobody);
        }
        // The folder listing is saved so that any lock, marker or new file the open might leave
        // would show as a difference.
        const QStringList planted = QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                           QDir::Hidden | QDir::NoDotAndDotDot);
        dm.reset();

        repository().conexaoTabEXE();

        EXPECT_FALSE(repository().isOpen());
        EXPECT_TRUE(repository().lastOpenError().startsWith(
            QStringLiteral("com os direitos do superusuário, o repositório local não é aberto "
                           "nem criado onde outros usuários podem alterá-lo: ")))
            << repository().lastOpenError().toStdString();
        EXPECT_TRUE(repository().lastOpenError().contains(QStringLiteral("pertence ao usuário "
                                                                         "nobody")));
        // The superuser's database behind the link is unchanged, and the folder holds exactly what
        // it held before.
        EXPECT_EQ(testing_support::fileBytes(target), kept);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                         QDir::NoDotAndDotDot),
                  planted);
        // The link is removed so the second case starts with nothing planted.
        QFile::remove(installation.repositoryPath());
    }
}

// A run whose open fails after an earlier one succeeded keeps storing on, as
// the family's programs expect, but stores nothing through the closed
// connection: it says so once and skips every file.
TEST_F(TdmTest, ALaterFailedOpenNeverUsesTheClosedConnection) {
    installation.writeExe(QStringLiteral("abc.exe"), sampleContent("abc"));
    installation.writeExe(QStringLiteral("def.exe"), sampleContent("def"));
    versions[QStringLiteral("abc.exe")] = QStringLiteral("1.0.0.0");
    versions[QStringLiteral("def.exe")] = QStringLiteral("1.0.0.0");
    // Two ways to make the second open fail once a first open has succeeded.
    const std::vector<std::pair<const char*, std::function<void()>>> failures = {
        {"the library named by DLL is missing",
         [&] {
             installation.writeVeltIni(QStringLiteral("DLL=libnaoexiste.so\n"));
         }},
        {"the file is no longer a database",
         [&] {
             // The Tdm's connection is closed before the file is overwritten with bytes that are
             // not a database.
             repository().close();
             QFile file(installation.repositoryPath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(sampleContent("damaged", 20000));
         }},
    };
    for (const auto& [name, failOpening] : failures) {
        SCOPED_TRACE(name);
        QFile::remove(installation.repositoryPath());
        // An empty ini undoes the DLL key from the previous case before the fresh, successful
        // connect.
        installation.writeVeltIni({});
        dm.reset();
        connect();
        failOpening();
        // Notices from the setup are dropped, so openMessages counts only those from the failed
        // open.
        notifier.notices.clear();

        repository().conexaoTabEXE();
        ASSERT_FALSE(repository().isOpen());
        // The file is not open, yet conexaoOK stays true, so callers keep trying to store.
        EXPECT_TRUE(repository().conexaoOK());
        const qsizetype openMessages = notifier.notices.size();
        EXPECT_GT(openMessages, 0);

        const core::StoreOutcome outcome =
            storeOutcome({QStringLiteral("abc.exe"), QStringLiteral("1000")});
        EXPECT_FALSE(core::storeAttempted(outcome));
        EXPECT_EQ(outcome, core::StoreOutcome::Closed);
        EXPECT_FALSE(store({QStringLiteral("def.exe"), QStringLiteral("1000")}));
        // Two skipped files add only one notice: the warning is given once, not once per file.
        ASSERT_EQ(notifier.notices.size(), openMessages + 1);
        EXPECT_EQ(notifier.lines().last(),
                  QStringLiteral("Atenção\tO repositório não está aberto: os arquivos não serão "
                                 "guardados."));
    }
}

TEST_F(TdmTest, StoresTheArchiveBesideTheProgramWithTheProgramsVersion) {
    connect();
    const QByteArray zip = sampleContent("zip", 100000);
    installation.writeExe(QStringLiteral("abc.exe"), sampleContent("exe"));
    // The zip beside the program is what gets stored; its name and extension are split into
    // NOMEARQSALVO and EXTARQSALVO, while VERSAOSTR comes from the installed program's version.
    installation.writeExe(QStringLiteral("abc.zip"), zip);
    versions[QStringLiteral("abc.exe")] = QStringLiteral("4.3.2.10");

    EXPECT_TRUE(store({QStringLiteral("abc.exe"), QStringLiteral("43210")}));
    EXPECT_EQ(storedRows(), (QList<QStringList>{{"1", "abc.exe", "43210", "4.3.2.10", "abc", ".zip",
                                                 "Módulo de teste", "2024-03-05", "14:30:15",
                                                 "1234.5", "SP", "ana", "2024-03-06T09:05:00"}}));
    EXPECT_EQ(storedContent(1), zip);
    // A clean store leaves the error counter at zero and shows no notice.
    EXPECT_EQ(repository().Erros(), 0);
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(TdmTest, TheSameVersionIsNotStoredAgainAndANewOneReplacesTheRow) {
    connect();
    installation.writeExe(QStringLiteral("abc.exe"), sampleContent("old"));
    versions[QStringLiteral("abc.exe")] = QStringLiteral("1.2.0.0");
    ASSERT_TRUE(store({QStringLiteral("abc.exe"), QStringLiteral("1200")}));

    // Same catalogue version: nothing written, even though the file changed.
    versions[QStringLiteral("abc.exe")] = QStringLiteral("9.9.9.9");
    // The catalogue name in capitals with the same catalogue version matches the stored row, so
    // nothing is written even though the installed version changed to 9.9.9.9.
    const core::StoreOutcome outcome = storeOutcome({.arquivo = QStringLiteral("ABC.EXE"),
                                                     .versao = QStringLiteral("1200"),
                                                     .installed = QStringLiteral("abc.exe")});
    EXPECT_FALSE(core::storeAttempted(outcome));
    EXPECT_EQ(outcome, core::StoreOutcome::SameVersion);
    EXPECT_EQ(storedRows().value(0).value(2), QStringLiteral("1200"));

    const QByteArray newer = sampleContent("new");
    installation.writeExe(QStringLiteral("abc.exe"), newer);
    versions[QStringLiteral("abc.exe")] = QStringLiteral("1.3.0.0");
    // A higher catalogue version updates the existing row in place: CODIGO stays 1, ARQUIVO takes
    // the new spelling and the content is replaced.
    EXPECT_TRUE(store({.arquivo = QStringLiteral("ABC.EXE"),
                       .versao = QStringLiteral("1300"),
                       .installed = QStringLiteral("abc.exe")}));
    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].mid(0, 4), (QStringList{"1", "ABC.EXE", "1300", "1.3.0.0"}));
    EXPECT_EQ(rows[0].mid(4, 2), (QStringList{"abc", ".exe"}));
    EXPECT_EQ(storedContent(1), newer);
}

TEST_F(TdmTest, NothingIsStoredForAMissingFileOrAFileWithoutVersion) {
    connect();
    // A missing file is not counted as attempted.
    const core::StoreOutcome missing =
        storeOutcome({QStringLiteral("falta.exe"), QStringLiteral("1")});
    EXPECT_FALSE(core::storeAttempted(missing));
    EXPECT_EQ(missing, core::StoreOutcome::NoFile);
    installation.writeExe(QStringLiteral("ajuda.chm"), sampleContent("chm"));
    // The file exists but has no entry in versions, so the lookup yields "0"; this is counted as
    // attempted yet writes no row.
    const core::StoreOutcome unversioned =
        storeOutcome({QStringLiteral("ajuda.chm"), QStringLiteral("0")});
    EXPECT_TRUE(core::storeAttempted(unversioned));
    EXPECT_EQ(unversioned, core::StoreOutcome::NoVersion);
    EXPECT_TRUE(storedRows().isEmpty());
}

TEST_F(TdmTest, ACatalogueVersionThatIsNotANumberFails) {
    connect();
    installation.writeExe(QStringLiteral("abc.exe"), sampleContent("abc"));
    // An empty catalogue version cannot be converted, and the exception leaves the store uncaught.
    EXPECT_THROW(store({QStringLiteral("abc.exe"), QString()}), core::ConversionError);
}

// Rows without a version, and all but the last row of a file stored twice,
// are removed and said; every other stored file stays.
TEST_F(TdmTest, UnusableRowsAreRemovedAndTheOthersKept) {
    connect();
    installation.writeExe(QStringLiteral("novo.exe"), sampleContent("novo"));
    versions[QStringLiteral("novo.exe")] = QStringLiteral("2.0.0.0");
    const QString insert =
        QStringLiteral("INSERT INTO ATUALIZACAO (CODIGO, ARQUIVO, VERSAO) VALUES (?, ?, ?)");
    struct Case {
        // Rows inserted beside the valid ok.exe before each store; std::monostate binds as NULL.
        std::vector<std::vector<core::SqlValue>> damage;
        QString removed;
        QStringList kept;
    };
    // In the three cases: a NULL version, a "0" version, and two names differing only in case,
    // where the row with the lower CODIGO (dup.exe, 2) is removed and DUP.exe (3) is kept.
    const std::vector<Case> cases{
        {{{qint64(7), QStringLiteral("x.exe"), std::monostate{}}},
         QStringLiteral("x.exe"),
         {QStringLiteral("ok.exe"), QStringLiteral("novo.exe")}},
        {{{qint64(8), QStringLiteral("y.exe"), QStringLiteral("0")}},
         QStringLiteral("y.exe"),
         {QStringLiteral("ok.exe"), QStringLiteral("novo.exe")}},
        {{{qint64(2), QStringLiteral("dup.exe"), QStringLiteral("10")},
          {qint64(3), QStringLiteral("DUP.exe"), QStringLiteral("11")}},
         QStringLiteral("dup.exe"),
         {QStringLiteral("DUP.exe"), QStringLiteral("ok.exe"), QStringLiteral("novo.exe")}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.removed.toStdString());
        // Each case starts from an empty table plus the one valid row, ok.exe with CODIGO 5.
        database().execute(QStringLiteral("DELETE FROM ATUALIZACAO"));
        database().execute(insert, {qint64(5), QStringLiteral("ok.exe"), QStringLiteral("10")});
        for (const auto& row : example.damage)
            database().execute(insert, row);
        notifier.notices.clear();
        // The cleanup runs as part of the store, and storing novo.exe still succeeds.
        EXPECT_TRUE(store({QStringLiteral("novo.exe"), QStringLiteral("2000")}));
        QStringList names;
        for (const QStringList& row : storedRows())
            names << row.at(1);
        EXPECT_EQ(names, example.kept);
        // One notice per store, naming the removed file.
        ASSERT_EQ(notifier.notices.size(), 1);
        EXPECT_EQ(notifier.notices[0].text,
                  QStringLiteral("O repositório tinha registros sem versão ou repetidos, que "
                                 "foram removidos: %1. Os demais arquivos guardados foram "
                                 "mantidos.")
                      .arg(example.removed));
    }
}

TEST_F(TdmTest, NewRowsAreNumberedAfterTheHighest) {
    connect();
    database().execute(
        QStringLiteral("INSERT INTO ATUALIZACAO (CODIGO, ARQUIVO, VERSAO) VALUES (41, 'a', '1')"));
    installation.writeExe(QStringLiteral("b.exe"), sampleContent("b"));
    versions[QStringLiteral("b.exe")] = QStringLiteral("1.0.0.1");
    EXPECT_TRUE(store({QStringLiteral("b.exe"), QStringLiteral("1001")}));
    EXPECT_EQ(storedRows().value(1).mid(0, 2), (QStringList{"42", "b.exe"}));
}

TEST_F(TdmTest, NamesAreComparedAsPlainTextLetterCaseAside) {
    connect();
    // The quote, underscore and percent would act as special characters in a LIKE pattern or a
    // literal built by hand.
    const QString name = QStringLiteral("o'a_b%c.exe");
    installation.writeExe(name, sampleContent("quote"));
    versions[name] = QStringLiteral("3.0.0.0");
    // Rows that a pattern or a badly quoted literal would take for the file.
    database().execute(
        QStringLiteral("INSERT INTO ATUALIZACAO (CODIGO, ARQUIVO, VERSAO) VALUES (?, ?, ?)"),
        {qint64(1), QStringLiteral("O'AXBYZC.EXE"), QStringLiteral("3000")});
    EXPECT_TRUE(store({name, QStringLiteral("3000")}));
    // The row is not taken for the file, so the store adds a second row numbered 2.
    EXPECT_EQ(storedRows().size(), 2);
    EXPECT_EQ(storedRows().value(1).mid(0, 2), (QStringList{QStringLiteral("2"), name}));
    // The same name in capitals is the same file.
    EXPECT_FALSE(
        store({.arquivo = name.toUpper(), .versao = QStringLiteral("3000"), .installed = name}));
}

TEST_F(TdmTest, ANameTooLongIsReportedAsADatabaseErrorAndTheResultIsStillTrue) {
    connect();
    // 51 + 4 = 55 characters, more than the 50 allowed by ARQUIVO's V50 domain, so the insert
    // fails with a truncation error.
    const QString name = QString(51, u'n') + QStringLiteral(".exe");
    installation.writeExe(name, sampleContent("long"));
    versions[name] = QStringLiteral("1.0.0.0");
    const core::StoreOutcome tooLong = storeOutcome({name, QStringLiteral("1000")});
    EXPECT_TRUE(core::storeAttempted(tooLong));
    EXPECT_EQ(tooLong, core::StoreOutcome::Failed);
    EXPECT_TRUE(storedRows().isEmpty());
    // The failure is counted in Erros and gives two notices: the engine error under "Ocorreram
    // Problemas..." and then a warning that is not owned.
    EXPECT_EQ(repository().Erros(), 1);
    ASSERT_EQ(notifier.notices.size(), 2) << notifier.lines().join(u'\n').toStdString();
    EXPECT_EQ(notifier.notices[0].caption, QStringLiteral("Erro"));
    EXPECT_TRUE(notifier.notices[0].text.startsWith(QStringLiteral("Ocorreram Problemas...\r")));
    EXPECT_TRUE(notifier.notices[0].text.contains(QStringLiteral("truncation")));
    EXPECT_EQ(notifier.lines()[1], QStringLiteral("Atenção\tOperação Cancelada!"));
    EXPECT_EQ(notifier.notices[1].icon, core::NoticeIcon::Warning);
    EXPECT_FALSE(notifier.notices[1].owned);

    // The repository is usable afterwards.
    installation.writeExe(QStringLiteral("curto.exe"), sampleContent("short"));
    versions[QStringLiteral("curto.exe")] = QStringLiteral("1.0.0.0");
    // The failed insert does not leave the repository unusable: the next store of a short name
    // succeeds.
    const core::StoreOutcome shortName =
        storeOutcome({QStringLiteral("curto.exe"), QStringLiteral("1000")});
    EXPECT_TRUE(core::storeAttempted(shortName));
    EXPECT_EQ(shortName, core::StoreOutcome::Stored);
    EXPECT_EQ(storedRows().size(), 1);
}

TEST_F(TdmTest, TheStoredFilesAreListedAndExtracted) {
    connect();
    const QByteArray content = sampleContent("listed", 70000);
    installation.writeExe(QStringLiteral("m.dll"), content);
    versions[QStringLiteral("m.dll")] = QStringLiteral("1.0.12.5");
    ASSERT_TRUE(store({QStringLiteral("m.dll"), QStringLiteral("10125")}));

    // The reader works over the Tdm's own connection, so it sees the committed row at once.
    core::RepositoryContents contents(repository().connection());
    const auto files = contents.list();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].arquivo, QStringLiteral("m.dll"));
    EXPECT_EQ(files[0].versaoStr, QStringLiteral("1.0.12.5"));
    // size is the byte length of the stored content, not the catalogue's TAMANHO.
    EXPECT_EQ(files[0].size, content.size());

    const QString target = installation.env.path(QStringLiteral("saida"));
    QDir().mkpath(target);
    // The lookup ignores letter case, and extract returns the path it wrote.
    const QString written = contents.extract(QStringLiteral("M.DLL"), target);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    // A name with no stored row throws core::Error.
    EXPECT_THROW(contents.extract(QStringLiteral("outro.dll"), target), core::Error);

    // A missing folder is created; a stored name that climbs out is refused.
    EXPECT_TRUE(
        QFile::exists(contents.extract(QStringLiteral("m.dll"), target + QStringLiteral("/nova"))));
    {
        // The saved name is changed to one that climbs out of the target folder, over the Tdm's
        // connection, and committed.
        core::FirebirdTransaction transaction(repository().connection());
        core::FirebirdStatement(transaction,
                                QStringLiteral("UPDATE ATUALIZACAO SET NOMEARQSALVO = ?"))
            .execute({QStringLiteral("../fora")});
        transaction.commit();
    }
    // Extracting now throws, and no file appears in the parent folder the name points to.
    EXPECT_THROW(contents.extract(QStringLiteral("m.dll"), target), core::Error);
    EXPECT_FALSE(QFile::exists(installation.env.path(QStringLiteral("fora.dll"))));
}

} // namespace
