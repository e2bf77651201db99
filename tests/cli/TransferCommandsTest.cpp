/*
 * Tests the "baixar" (HTTP) and "baixar-ftp" commands of the binary named by ATUALIZADOR_BIN
 * against local test servers. One HttpTestServer and one FtpTestServer are shared by the whole
 * suite, and single tests add their own proxy, HTTP or FTP servers. Each test gets a fresh
 * temporary folder whose versao.zip is the target. Transfers that must stay open are held by
 * RunningAtualizador and watched through the ".part" files the tool writes beside the target. FTP
 * tests write an atualizador.ini that names the secondary host and its account into a
 * TestEnvironment's program folder, and pass that folder with --pasta-programa.
 */
#include "support/CliRunner.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"
#include "transfer/TransferServers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using testing_support::fileBytes;

using testing_support::runAtualizador;
using transfer_testing::FtpTestServer;
using transfer_testing::HttpTestServer;
using transfer_testing::patternBody;
using transfer_testing::ProxyTestServer;

namespace {

// An atualizador left running while the test looks at it; killed (SIGKILL)
// at the latest when the object goes.
class RunningAtualizador {
public:
    // Blocks until the process has started, so pid() refers to the running tool as soon as the
    // object exists.
    explicit RunningAtualizador(const QStringList& arguments) {
        m_process.start(qEnvironmentVariable("ATUALIZADOR_BIN"), arguments);
        m_process.waitForStarted();
    }
    ~RunningAtualizador() { kill(); }
    // Each object owns one process that its destructor kills, so copying is disallowed.
    RunningAtualizador(const RunningAtualizador&) = delete;
    RunningAtualizador& operator=(const RunningAtualizador&) = delete;

    qint64 pid() const { return m_process.processId(); }
    // SIGKILL gives the tool no chance to clean up, which is what the leftover part-file tests
    // rely on. Waiting for it to finish ensures the files are settled before the test looks at
    // them.
    void kill() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
};

QStringList partFiles(const QString& folder) {
    // QDir::Hidden also lists part files whose names start with a dot.
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

// Waits until a part file in folder holds some of the body: the transfer is
// then under way, its arguments long read.
bool transferUnderWay(const QString& folder) {
    // Polls every 20 ms for up to 30 seconds, and any part file with at least one byte counts. On
    // timeout it returns false, which every caller asserts against.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        for (const QString& name : partFiles(folder)) {
            if (QFileInfo(QDir(folder).filePath(name)).size() > 0)
                return true;
        }
        QThread::msleep(20);
    }
    return false;
}

QString ftpSettings(const FtpTestServer& server) {
    // [Servidores] SecundarioFTP names the host the tool treats as secondary. [FTP] gives the user
    // and password for that secondary account.
    return QStringLiteral("[Servidores]\nSecundarioFTP=%1\n"
                          "[FTP]\nUsuarioSecundario=%2\nSenhaSecundario=%3\n")
        .arg(server.secondaryHost(), QLatin1String(FtpTestServer::kSecondaryUser),
             QLatin1String(FtpTestServer::kSecondaryPassword));
}

class TransferCommands : public testing::Test {
protected:
    // The servers start once for the suite and are shared by every test. The FTP server's
    // secondary account holds a 70000-byte versao.zip.
    static void SetUpTestSuite() {
        http = std::make_unique<HttpTestServer>();
        ftp = std::make_unique<FtpTestServer>();
        ftp->putSecondaryFile(QStringLiteral("versao.zip"), patternBody(70000));
    }
    static void TearDownTestSuite() {
        http.reset();
        ftp.reset();
    }

    QString target() const { return folder.filePath(QStringLiteral("versao.zip")); }

    // Both are reset in TearDownTestSuite, so the servers stop at the end of the suite rather than
    // at static destruction.
    static inline std::unique_ptr<HttpTestServer> http;
    static inline std::unique_ptr<FtpTestServer> ftp;
    QTemporaryDir folder;
};

// Off a terminal, a successful fetch prints nothing on either stream.
TEST_F(TransferCommands, BaixarFetchesQuietlyOffATerminalOrPrintsTheCauseAlone) {
    const auto fetched = runAtualizador(
        {QStringLiteral("baixar"), http->url(QStringLiteral("/arquivo?tamanho=50000")), target()});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
    EXPECT_EQ(fileBytes(target()), patternBody(50000));
    EXPECT_EQ(fetched.out + fetched.err, QString());

    // The download window's advice about the updater already running has no
    // place here.
    const auto missing = runAtualizador(
        {QStringLiteral("baixar"), http->url(QStringLiteral("/erro?codigo=404")), target()});
    // The message names the last path segment, "erro", and the server as host:port. The target
    // keeps the 50000 bytes from the first fetch.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.toStdString(),
              QStringLiteral("O arquivo erro não foi encontrado no servidor 127.0.0.1:%1 "
                             "(resposta HTTP 404)\n")
                  .arg(http->port())
                  .toStdString());
    EXPECT_EQ(fileBytes(target()), patternBody(50000));
}

// The destination stays as it was until the new file is complete: a fetch
// that fails, however, leaves it alone and nothing beside it.
TEST_F(TransferCommands, BaixarKeepsTheDestinationWhenTheFetchFails) {
    // Three ways to fail are covered: an HTTP error status, a server that drops the connection
    // mid-body, and a refused connection on port 1.
    const struct {
        QString url;
        const char* cause;
    } cases[] = {
        {http->url(QStringLiteral("/erro?codigo=404")), "resposta HTTP 404"},
        {http->url(QStringLiteral("/cai?tamanho=300000")), "a conexão foi interrompida"},
        {QStringLiteral("http://127.0.0.1:1/versao.zip"), "Não foi possível conectar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // The target is reset on each pass, so every case starts from the same previous version.
        testing_support::writeFileBytes(target(), "versão anterior");
        const auto failed = runAtualizador({QStringLiteral("baixar"), c.url, target()});
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_TRUE(failed.err.contains(QString::fromUtf8(c.cause))) << failed.err.toStdString();
        EXPECT_EQ(fileBytes(target()), QByteArray("versão anterior"));
        // The folder holds only the target, so a failed fetch leaves no part file or other file
        // behind.
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("versao.zip")});
    }
}

// Each mistake is said in Portuguese, naming the address, the file or the
// proxy.
TEST_F(TransferCommands, BaixarSaysWhatIsWrongWithItsArguments) {
    const QString url = http->url(QStringLiteral("/arquivo?tamanho=1000"));
    QDir().mkpath(folder.filePath(QStringLiteral("pasta")));
    struct Case {
        QStringList arguments;
        int exitCode;
        QString err;
    };
    // The three cases are an address without a scheme, a destination that is a folder, and a
    // non-numeric proxy port. The folder case expects two lines on standard error.
    const Case cases[] = {
        // libcurl would take it for the name of a server.
        {{QStringLiteral("sem-esquema"), target()},
         1,
         QStringLiteral(
             "O endereço do arquivo sem-esquema não é um endereço de download válido\n")},
        {{url, folder.filePath(QStringLiteral("pasta"))},
         1,
         QStringLiteral("O download não será iniciado enquanto o Programa estiver sendo Utilizado\n"
                        "Não foi possível substituir o arquivo %1: é uma pasta\n")
             .arg(folder.filePath(QStringLiteral("pasta")))},
        {{url, target(), QStringLiteral("--proxy"), QStringLiteral("127.0.0.1:abc")},
         1,
         QStringLiteral("A porta do servidor proxy (abc) não é válida: informe um número de 1 a "
                        "65535\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const auto result = runAtualizador(QStringList{QStringLiteral("baixar")} + c.arguments);
        // Each of these rejections ends with exit code 1 and prints nothing on standard output.
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, QString());
        EXPECT_EQ(result.err.toStdString(), c.err.toStdString());
    }
    // An empty argument is a usage error with exit code 2. Only the first line of standard error
    // is checked.
    const auto empty = runAtualizador({QStringLiteral("baixar"), url, QString()});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.startsWith(u"atualizador baixar: argumento vazio\n"));
}

// On a terminal the transfer shows its progress line, on standard error.
TEST_F(TransferCommands, BothTransfersShowTheirProgressOnATerminal) {
    testing_support::TestEnvironment environment;
    environment.writeAnsiFile(environment.programFolder() + QStringLiteral("atualizador.ini"),
                              ftpSettings(*ftp));
    const std::pair<QStringList, const char*> cases[] = {
        {{QStringLiteral("baixar"), http->url(QStringLiteral("/arquivo?tamanho=50000")), target()},
         "Download Concluído"},
        {{QStringLiteral("baixar-ftp"), ftp->secondaryHost(), QStringLiteral("versao.zip"),
          folder.path(), QStringLiteral("--pasta-programa"), environment.programFolder()},
         "Transferência Completada."},
    };
    // runAtualizadorOnTerminal gives the tool a terminal, so progress appears on standard error
    // while standard output stays empty. The final text follows a carriage return, so it
    // overwrites the progress line in place.
    for (const auto& [arguments, finished] : cases) {
        SCOPED_TRACE(arguments.first().toStdString());
        const auto shown = testing_support::runAtualizadorOnTerminal(arguments);
        EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        EXPECT_EQ(shown.out, QString());
        EXPECT_TRUE(shown.err.contains(QStringLiteral("\r") + QString::fromUtf8(finished)))
            << shown.err.toStdString();
    }
}

TEST_F(TransferCommands, BaixarTakesTheProxyPasswordFromTheEnvironment) {
    // A proxy of this test's own that requires ProxyTestServer::kUser and kPassword.
    const ProxyTestServer proxy;
    const QStringList arguments = {QStringLiteral("baixar"),
                                   http->url(QStringLiteral("/arquivo?tamanho=30000")),
                                   target(),
                                   QStringLiteral("--proxy"),
                                   QStringLiteral("127.0.0.1:%1").arg(proxy.port()),
                                   QStringLiteral("--usuario-proxy"),
                                   QLatin1String(ProxyTestServer::kUser)};
    // Only the user is on the command line; the password comes from ATUALIZADOR_SENHA_PROXY.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ATUALIZADOR_SENHA_PROXY"),
                       QLatin1String(ProxyTestServer::kPassword));
    const auto through = runAtualizador(arguments, environment);
    EXPECT_EQ(through.exitCode, 0) << through.err.toStdString();
    EXPECT_EQ(fileBytes(target()), patternBody(30000));

    // With a wrong password the proxy answers 401, and the message names the proxy as host:port.
    environment.insert(QStringLiteral("ATUALIZADOR_SENHA_PROXY"), QStringLiteral("senha-errada"));
    const auto refused = runAtualizador(arguments, environment);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.toStdString(),
              QStringLiteral("O servidor proxy 127.0.0.1:%1 recusou o usuário ou a senha do proxy "
                             "(resposta HTTP 401)\n")
                  .arg(proxy.port())
                  .toStdString());
}

// libcurl would take the port for its default, 1080, and go elsewhere.
TEST_F(TransferCommands, BaixarRefusesAProxyPortOutsideTheRange) {
    const auto refused =
        runAtualizador({QStringLiteral("baixar"), http->url(QStringLiteral("/arquivo")), target(),
                        QStringLiteral("--proxy"), QStringLiteral("127.0.0.1:70000")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.toStdString(), QStringLiteral("A porta do servidor proxy (70000) não é "
                                                        "válida: informe um número de 1 a 65535\n")
                                             .toStdString());
}

TEST_F(TransferCommands, BaixarBlanksTheProxyPasswordInTheProcessList) {
    const HttpTestServer holding;
    // The tool is left running while its command line is read from /proc.
    const RunningAtualizador running(
        {QStringLiteral("baixar"), holding.url(QStringLiteral("/trava?tamanho=300000")), target(),
         QStringLiteral("--senha-proxy"), QStringLiteral("SenhaVisivel42")});
    // Once the body has started arriving, the tool has long since read its arguments, so any
    // blanking has already happened.
    ASSERT_TRUE(transferUnderWay(folder.path()));

    // /proc/<pid>/cmdline holds the arguments separated by NUL bytes. The option name must still
    // be there but not its value.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(running.pid()));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QByteArray shown = commandLine.readAll();
    EXPECT_TRUE(shown.contains("--senha-proxy")) << shown.constData();
    EXPECT_FALSE(shown.contains("SenhaVisivel42"));
}

// A killed transfer leaves its part file; the next transfer of the same
// target removes it, but not the part file of a copy still at work.
TEST_F(TransferCommands, BaixarRemovesWhatAKilledTransferLeftButNotALiveOnes) {
    const HttpTestServer holding;
    // This transfer stays running while a second one targets the same file, and it leaves exactly
    // one part file.
    RunningAtualizador held(
        {QStringLiteral("baixar"), holding.url(QStringLiteral("/trava?tamanho=300000")), target()});
    ASSERT_TRUE(transferUnderWay(folder.path()));
    const QStringList heldPart = partFiles(folder.path());
    ASSERT_EQ(heldPart.size(), 1);

    const QStringList fetch = {QStringLiteral("baixar"),
                               http->url(QStringLiteral("/arquivo?tamanho=50000")), target()};
    // A fetch of the same target succeeds while the first is alive. It leaves that live part file
    // alone and no part file of its own.
    const auto whileHeld = runAtualizador(fetch);
    EXPECT_EQ(whileHeld.exitCode, 0) << whileHeld.err.toStdString();
    EXPECT_EQ(partFiles(folder.path()), heldPart);

    // After SIGKILL the part file is still there, since the killed tool could not remove it.
    held.kill();
    EXPECT_EQ(partFiles(folder.path()), heldPart);
    // The next fetch removes the dead transfer's part file, leaving only the target with the new
    // 50000 bytes.
    const auto afterKill = runAtualizador(fetch);
    EXPECT_EQ(afterKill.exitCode, 0) << afterKill.err.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("versao.zip")});
    EXPECT_EQ(fileBytes(target()), patternBody(50000));
}

TEST_F(TransferCommands, BaixarFtpUsesTheAccountsOfTheSettingsFile) {
    testing_support::TestEnvironment environment;
    environment.writeAnsiFile(environment.programFolder() + QStringLiteral("atualizador.ini"),
                              ftpSettings(*ftp));
    const QStringList common = {QStringLiteral("--pasta-programa"), environment.programFolder()};

    // Both passive and active FTP are tried. The target is removed first so that each mode must
    // write it anew.
    for (const char* mode : {"--passivo", "--ativo"}) {
        SCOPED_TRACE(mode);
        QFile::remove(target());
        const auto fetched = runAtualizador(
            QStringList{QStringLiteral("baixar-ftp"), ftp->secondaryHost(),
                        QStringLiteral("versao.zip"), folder.path(), QString::fromLatin1(mode)} +
            common);
        EXPECT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
        EXPECT_EQ(fileBytes(target()), patternBody(70000));
    }

    // A missing remote file is reported with the remote folder the tool looked in and the host.
    const auto missing =
        runAtualizador(QStringList{QStringLiteral("baixar-ftp"), ftp->secondaryHost(),
                                   QStringLiteral("nada.zip"), folder.path()} +
                       common);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.toStdString(),
              QStringLiteral("O arquivo nada.zip não foi encontrado na pasta "
                             "/contabilidade/velt8zip/ do servidor FTP %1\n")
                  .arg(ftp->secondaryHost())
                  .toStdString());

    // Any other host is served with the primary account, which the server refuses here.
    const auto refused = runAtualizador(QStringList{QStringLiteral("baixar-ftp"), ftp->otherHost(),
                                                    QStringLiteral("versao.zip"), folder.path()} +
                                        common);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.toStdString(),
              QStringLiteral("O servidor FTP %1 recusou o usuário ou a senha\n")
                  .arg(ftp->otherHost())
                  .toStdString());
}

// The command lower-cases the host; the settings file may not.
TEST_F(TransferCommands, BaixarFtpKnowsTheSecondaryHostWrittenInCapitals) {
    // The settings file names the other host in capitals as the secondary one, and the command
    // gets that name in capitals too. Success shows the secondary account was chosen, since the
    // earlier test shows the primary account is refused.
    testing_support::TestEnvironment environment;
    environment.writeAnsiFile(
        environment.programFolder() + QStringLiteral("atualizador.ini"),
        ftpSettings(*ftp).replace(ftp->secondaryHost(), ftp->otherHost().toUpper()));
    const auto fetched = runAtualizador(
        {QStringLiteral("baixar-ftp"), ftp->otherHost().toUpper(), QStringLiteral("versao.zip"),
         folder.path(), QStringLiteral("--pasta-programa"), environment.programFolder()});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
    EXPECT_EQ(fileBytes(target()), patternBody(70000));
}

// A transfer killed mid-way leaves the local copy and its "_old" as they
// were; the next one puts the new file in place and the local copy in "_old".
TEST_F(TransferCommands, BaixarFtpKilledMidWayKeepsBothPreviousCopies) {
    // The 2 MiB (2097152-byte) file is large enough for the transfer to be caught mid-way by
    // transferUnderWay.
    FtpTestServer slow(100 * 1024);
    slow.putSecondaryFile(QStringLiteral("versao.zip"), patternBody(2 * 1024 * 1024));
    // There are two settings folders: one points at the slow server for the run that is killed,
    // the other at the shared server for the run that completes.
    testing_support::TestEnvironment slowSettings;
    slowSettings.writeAnsiFile(slowSettings.programFolder() + QStringLiteral("atualizador.ini"),
                               ftpSettings(slow));
    testing_support::TestEnvironment settings;
    settings.writeAnsiFile(settings.programFolder() + QStringLiteral("atualizador.ini"),
                           ftpSettings(*ftp));
    // The target and its "_old" copy start with distinct contents, so any move between them shows
    // in the final checks.
    testing_support::writeFileBytes(target(), "anterior");
    testing_support::writeFileBytes(target() + QStringLiteral("_old"), "bem mais antiga");

    RunningAtualizador killed({QStringLiteral("baixar-ftp"), slow.secondaryHost(),
                               QStringLiteral("versao.zip"), folder.path(),
                               QStringLiteral("--pasta-programa"), slowSettings.programFolder()});
    ASSERT_TRUE(transferUnderWay(folder.path()));
    // The kill comes only once part data exists, so the transfer really was under way.
    killed.kill();
    EXPECT_EQ(fileBytes(target()), QByteArray("anterior"));
    EXPECT_EQ(fileBytes(target() + QStringLiteral("_old")), QByteArray("bem mais antiga"));

    const auto fetched = runAtualizador(
        {QStringLiteral("baixar-ftp"), ftp->secondaryHost(), QStringLiteral("versao.zip"),
         folder.path(), QStringLiteral("--pasta-programa"), settings.programFolder()});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
    // After success there are exactly two files: the killed run's part file is gone, the new file
    // sits in place, and the former "anterior" copy has become "_old". The older "_old" contents
    // are dropped.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("versao.zip"), QStringLiteral("versao.zip_old")}));
    EXPECT_EQ(fileBytes(target()), patternBody(70000));
    EXPECT_EQ(fileBytes(target() + QStringLiteral("_old")), QByteArray("anterior"));
}

} // namespace
