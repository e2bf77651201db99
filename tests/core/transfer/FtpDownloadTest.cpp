/*
 * Runs FtpDownload against local FtpTestServer instances and checks both the file that lands in a
 * temporary folder and every event the transfer reports. The fixture's download() wraps each run's
 * callbacks so that all messages and progress values collect in one Recorded value, which each
 * case resets. The tests cover passive and active mode, choice of account by host, moving the
 * earlier copy to "_old", cancelling, resuming with REST, failures that throw and failures that
 * are returned, and falling back to a proxy tunnel. The tests also check that no password shows up
 * in traces, proxy logs or messages.
 */
#include "core/transfer/FtpDownload.h"

#include "TraceCapture.h"
#include "core/support/Error.h"
#include "core/transfer/ResumablePart.h"
#include "core/transfer/ResumableParts.h"
#include "support/FileContents.h"
#include "transfer/TransferServers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

using transfer_testing::FtpTestServer;
using transfer_testing::patternBody;
using transfer_testing::ProxyTestServer;

// The two contents differ in prefix and length, so a test can tell which account's file arrived.
const QByteArray primaryContent = "primaria:" + patternBody(200000);
const QByteArray secondaryContent = "secundaria:" + patternBody(100000);

// Everything the transfer reported, in order.
struct Recorded {
    // Each list gains one entry per call. lastWork keeps only the latest progress value, and -1
    // means no work event came. The two ints count calls.
    QStringList firstLines, secondLines, statuses;
    QList<qint64> workBegins;
    qint64 lastWork = -1;
    int workEnds = 0, disconnects = 0;
};

class FtpDownloadTest : public testing::Test {
protected:
    // One server serves the whole suite. Both accounts hold a file named "versao.zip", each with
    // its own content.
    static void SetUpTestSuite() {
        server = std::make_unique<FtpTestServer>();
        server->putPrimaryFile(QStringLiteral("versao.zip"), primaryContent);
        server->putSecondaryFile(QStringLiteral("versao.zip"), secondaryContent);
    }
    static void TearDownTestSuite() { server.reset(); }

    // The folder path with a trailing slash. local() and old() are built from it by plain
    // concatenation.
    QString caminho() const { return folder.path() + QLatin1Char('/'); }
    QString local() const { return caminho() + QStringLiteral("versao.zip"); }
    QString old() const { return local() + QStringLiteral("_old"); }
    // Hidden entries are listed too, so a leftover hidden part or temporary file would break the
    // comparisons.
    QStringList folderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    core::FtpRequest request(const QString& host,
                             const QString& arquivo = QStringLiteral("versao.zip")) const {
        core::FtpRequest request;
        request.ARQUIVO = arquivo;
        request.CAMINHO = caminho();
        request.FTP_SERVER = host;
        request.passive = true;
        return request;
    }
    // The recording callbacks replace these seven members of the given events but keep any others,
    // such as cancelRequested and cancelled. The callbacks capture this, so the returned
    // FtpDownload must not outlive the fixture.
    core::FtpDownload download(const core::UpdaterConfig& config,
                               core::FtpTransferEvents events = {}) {
        events.firstLine = [this](const QString& text) {
            recorded.firstLines << text;
        };
        events.secondLine = [this](const QString& text) {
            recorded.secondLines << text;
        };
        events.status = [this](const QString& text) {
            recorded.statuses << text;
        };
        events.workBegin = [this](qint64 maximum) {
            recorded.workBegins << maximum;
        };
        events.work = [this](qint64 bytes) {
            recorded.lastWork = bytes;
        };
        events.workEnd = [this] {
            ++recorded.workEnds;
        };
        events.disconnected = [this] {
            ++recorded.disconnects;
        };
        core::FtpDownload ftp(config, events);
        // connectedPause is cleared for every test run.
        ftp.connectedPause = {};
        return ftp;
    }

    static inline std::unique_ptr<FtpTestServer> server;
    QTemporaryDir folder;
    Recorded recorded;
};

TEST_F(FtpDownloadTest, FetchesWithTheHostsAccountAndFolderInBothModes) {
    struct Case {
        QString host;
        bool passive;
        const QByteArray& content;
    };
    // The same server answers as two hosts. The secondary host gets the secondary account's file
    // and the other host gets the primary's, which shows that the account is picked from the host.
    const Case cases[] = {
        {server->secondaryHost(), true, secondaryContent},
        {server->secondaryHost(), false, secondaryContent},
        {server->otherHost(), true, primaryContent},
        {server->otherHost(), false, primaryContent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString() + (c.passive ? " passive" : " active"));
        QFile::remove(local());
        // Reset so that the expectations below see only this run's events.
        recorded = {};
        core::FtpRequest wanted = request(c.host);
        wanted.passive = c.passive;

        const core::FtpResult result = download(server->config()).run(wanted);
        EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
        EXPECT_EQ(fileBytes(local()), c.content);
        // With no earlier copy, nothing is moved to "_old" and no part is left behind.
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});

        const QString size = QString::number(c.content.size());
        // The full event sequence: two first lines, one size line, one workBegin and a final work
        // value equal to the file's size, one workEnd, and last the disconnect status with a
        // single disconnected call.
        EXPECT_EQ(recorded.firstLines,
                  (QStringList{QStringLiteral("Conectado ao servidor"),
                               QStringLiteral("Fazendo o download da atualização...")}));
        EXPECT_EQ(recorded.secondLines,
                  QStringList{QStringLiteral("Tamanho do arquivo versao.zip ") + size +
                              QStringLiteral(" byte(s)")});
        EXPECT_EQ(recorded.workBegins, QList<qint64>{c.content.size()});
        EXPECT_EQ(recorded.lastWork, c.content.size());
        EXPECT_EQ(recorded.workEnds, 1);
        EXPECT_EQ(recorded.statuses.last(), QStringLiteral("Desconectando."));
        EXPECT_EQ(recorded.disconnects, 1);
    }
}

// The server holds "versao.zip". The upper-case request still finds it, and the local file keeps
// the capitals that were asked for.
TEST_F(FtpDownloadTest, AsksTheServerForTheLowerCasedName) {
    const core::FtpResult result =
        download(server->config())
            .run(request(server->secondaryHost(), QStringLiteral("VERSAO.ZIP")));
    EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
    EXPECT_EQ(fileBytes(caminho() + QStringLiteral("VERSAO.ZIP")), secondaryContent);
}

// The previous copy goes to "_old" only once the new file is complete; a
// failed fetch leaves the local copy and the older "_old" as they were.
TEST_F(FtpDownloadTest, PreviousCopyGoesToOldOnlyOnceTheNewFileIsComplete) {
    struct Case {
        const char* remote;
        bool previous;
        core::FtpOutcome outcome;
        QStringList entries;
        QByteArray localContent, oldContent;
    };
    // In a success, "anterior" moves to "_old" and the older "_old" is dropped. A missing remote
    // file leaves both as they were. With no earlier copy, a failure leaves the folder empty and
    // the contents expected empty.
    const Case cases[] = {
        {"versao.zip",
         true,
         core::FtpOutcome::Completed,
         {QStringLiteral("versao.zip"), QStringLiteral("versao.zip_old")},
         secondaryContent,
         "anterior"},
        {"nada.zip",
         true,
         core::FtpOutcome::Failed,
         {QStringLiteral("nada.zip"), QStringLiteral("nada.zip_old")},
         "anterior",
         "bem mais antiga"},
        {"nada.zip", false, core::FtpOutcome::Failed, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + (c.previous ? " with a previous copy" : ""));
        // The folder is rebuilt for each case so that one case's files cannot affect the next.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        const QString target = caminho() + QString::fromLatin1(c.remote);
        if (c.previous) {
            writeFileBytes(target, "anterior");
            writeFileBytes(target + QStringLiteral("_old"), "bem mais antiga");
        }
        const core::FtpResult result =
            download(server->config())
                .run(request(server->secondaryHost(), QString::fromLatin1(c.remote)));
        EXPECT_EQ(result.outcome, c.outcome) << result.failure.toStdString();
        EXPECT_EQ(folderEntries(), c.entries);
        EXPECT_EQ(fileBytes(target), c.localContent);
        EXPECT_EQ(fileBytes(target + QStringLiteral("_old")), c.oldContent);
    }
}

TEST_F(FtpDownloadTest, FailedFetchNamesTheFolderAndTheFile) {
    const core::FtpResult result =
        download(server->config())
            .run(request(server->secondaryHost(), QStringLiteral("nada.zip")));
    // A missing remote file is returned as a Failed outcome with a message, not thrown as the
    // connection failures below are.
    EXPECT_EQ(result.outcome, core::FtpOutcome::Failed);
    EXPECT_EQ(result.failure, QStringLiteral("O arquivo nada.zip não foi encontrado na pasta "
                                             "/contabilidade/velt8zip/ do servidor FTP %1")
                                  .arg(server->secondaryHost()));
}

TEST_F(FtpDownloadTest, CancelLeavesThePreviousCopyWhereItWas) {
    // Slow enough that the cancel comes while bytes flow.
    FtpTestServer slow(100 * 1024);
    // A 2 MiB file on a throttled server, so the transfer is still running when the first progress
    // value arrives.
    slow.putSecondaryFile(QStringLiteral("versao.zip"), patternBody(2 * 1024 * 1024));
    writeFileBytes(local(), "anterior");
    writeFileBytes(old(), "bem mais antiga");

    QByteArray localAtCancel;
    core::FtpTransferEvents events;
    // Cancels as soon as any progress is reported. lastWork is set by the recording work callback
    // that download() adds, while this callback stays because download() keeps cancelRequested.
    events.cancelRequested = [this] {
        return recorded.lastWork > 0;
    };
    // Reads the local file at the moment of cancelling, which shows that the earlier copy was
    // never moved aside during the transfer, not just put back afterwards.
    events.cancelled = [&] {
        localAtCancel = fileBytes(local());
    };
    const core::FtpResult result =
        download(slow.config(), events).run(request(slow.secondaryHost()));

    EXPECT_EQ(result.outcome, core::FtpOutcome::Cancelled);
    EXPECT_EQ(localAtCancel, QByteArray("anterior"));
    EXPECT_EQ(folderEntries(),
              (QStringList{QStringLiteral("versao.zip"), QStringLiteral("versao.zip_old")}));
    EXPECT_EQ(fileBytes(local()), QByteArray("anterior"));
    EXPECT_EQ(fileBytes(old()), QByteArray("bem mais antiga"));
    // A cancelled transfer reports no workEnd.
    EXPECT_EQ(recorded.workEnds, 0);
}

// A resumable retrieval cancelled after bytes arrived leaves its part; the
// next asks only for the rest (REST, from a little before) while the server
// gives the file the same size and time, and otherwise fetches it from its
// start.
TEST_F(FtpDownloadTest, ResumableRetrievalGoesOnFromWhereItStopped) {
    // Slow enough that the cancel comes while bytes flow.
    FtpTestServer slow(200 * 1024);
    const QByteArray first = patternBody(600000);
    // The same size as the first content, but a different first byte, so only the file's time can
    // tell the two apart.
    QByteArray changed = first;
    changed[0] = 'X';
    struct Case {
        const char* what;
        QByteArray content; // on the server for the second retrieval
        qint64 timeShift;   // seconds added to the file's time meanwhile
        bool resumed;
    };
    // Only the "same file" case resumes. A new size or a new time each makes the second run start
    // from byte 0.
    const Case cases[] = {
        {"same file", first, 0, true},
        {"other size", first + "mais", 0, false},
        {"same size, other time", changed, 3600, false},
    };
    // Fixed one day back, so that put() can give the file exactly the same time again for the
    // "same file" case.
    const QDateTime time = QDateTime::currentDateTimeUtc().addDays(-1);
    // Replaces the server's file and sets its modification time. The result of open is not
    // checked.
    const auto put = [&](const QByteArray& content, const QDateTime& changedAt) {
        slow.putSecondaryFile(QStringLiteral("versao.zip"), content);
        QFile file(slow.secondaryFilePath(QStringLiteral("versao.zip")));
        file.open(QIODevice::ReadWrite);
        file.setFileTime(changedAt, QFileDevice::FileModificationTime);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        put(first, time);
        recorded = {};
        core::FtpRequest wanted = request(slow.secondaryHost());
        wanted.resumable = true;
        core::FtpTransferEvents events;
        events.cancelRequested = [this] {
            return recorded.lastWork > 0;
        };
        const core::FtpResult cancelled = download(slow.config(), events).run(wanted);
        ASSERT_EQ(cancelled.outcome, core::FtpOutcome::Cancelled);
        // The cancelled run leaves its bytes in a resumable part, not at the target path, which
        // must still be absent.
        const qint64 held = core::resumableBytesHeld(local());
        ASSERT_GT(held, 0);
        EXPECT_FALSE(QFile::exists(local()));

        put(c.content, time.addSecs(c.timeShift));
        recorded = {};
        // Captures the protocol trace of the second run only, to look for the REST command.
        const transfer_testing::TraceCapture trace;
        core::FtpDownload again = download(slow.config());
        const core::FtpResult result = again.run(wanted);
        EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
        EXPECT_TRUE(fileBytes(local()) == c.content);
        // REST asks from kOverlap bytes before the end of what is held, never below 0. If held
        // were smaller than kOverlap, from would be 0 and no REST would be expected, even for the
        // same file.
        const qint64 from = qMax<qint64>(held - core::ResumablePart::kOverlap, 0);
        EXPECT_EQ(trace.text().contains(QStringLiteral("REST %1").arg(from)), c.resumed && from > 0)
            << trace.text().toStdString();
        // received() counts only this run's bytes: the file's size minus from when resumed, or the
        // whole new content when started over.
        EXPECT_EQ(again.received(), c.resumed ? first.size() - from : c.content.size());
        // Progress ends at the full size even after resuming, so the held bytes count toward it.
        EXPECT_EQ(recorded.lastWork, c.content.size());
        // After completion the part is gone and only the target remains.
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});
    }
}

// These failures throw core::Error rather than returning an outcome. Each must leave the earlier
// local copy as the only entry, unchanged.
TEST_F(FtpDownloadTest, ConnectionFailuresRaiseAndLeaveTheFolderAlone) {
    core::UpdaterConfig wrongPassword = server->config();
    wrongPassword.secondaryFtpAccount.password = QStringLiteral("SenhaErrada123");
    // The primary account's home has no "contabilidade" folder at its root.
    core::UpdaterConfig noFolder = server->config();
    noFolder.secondaryFtpAccount = noFolder.primaryFtpAccount;
    const QString host = server->secondaryHost();

    struct Case {
        core::UpdaterConfig config;
        QString host, arquivo, proxyPort;
        QString failure;
    };
    // The cases are: a refused login, a folder the account cannot enter, nothing listening on
    // loopback port 1, a name that climbs out of the folder, and a proxy port outside 1 to 65535.
    // Each expects an exact message.
    const Case cases[] = {
        {wrongPassword,
         host,
         QStringLiteral("versao.zip"),
         {},
         QStringLiteral("O servidor FTP %1 recusou o usuário ou a senha").arg(host)},
        {noFolder,
         host,
         QStringLiteral("versao.zip"),
         {},
         QStringLiteral("O servidor FTP %1 negou o acesso à pasta /contabilidade/velt8zip/")
             .arg(host)},
        {server->config(),
         QStringLiteral("127.0.0.1:1"),
         QStringLiteral("versao.zip"),
         {},
         QStringLiteral("Não foi possível conectar ao servidor FTP 127.0.0.1:1")},
        {server->config(),
         host,
         QStringLiteral("../versao.zip"),
         {},
         QStringLiteral("Nome de arquivo inválido para o download: '../versao.zip'")},
        {server->config(), host, QStringLiteral("versao.zip"), QStringLiteral("70000"),
         QStringLiteral("A porta do servidor proxy (70000) não é válida: informe um número de 1 "
                        "a 65535")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.toStdString());
        writeFileBytes(local(), "anterior");
        core::FtpRequest wanted = request(c.host, c.arquivo);
        // The proxy port is text. It is empty in every case except the one that checks the range.
        wanted.proxy.port = c.proxyPort;
        QString failure;
        try {
            download(c.config).run(wanted);
        } catch (const core::Error& error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});
        EXPECT_EQ(fileBytes(local()), QByteArray("anterior"));
    }
}

// Many proxies tunnel only to port 443: a server that answers directly is
// never asked for through the proxy.
TEST_F(FtpDownloadTest, GoesDirectWhenTheServerAnswersWhateverTheProxy) {
    // This proxy only tunnels to port 443, so a completed FTP transfer can only have gone
    // directly.
    const ProxyTestServer proxy(ProxyTestServer::Tunnels::HttpsOnly);
    core::UpdaterConfig wrongPassword = server->config();
    // The other host uses the primary account, so changing the primary password makes its login
    // fail.
    wrongPassword.primaryFtpAccount.password = QStringLiteral("SenhaErrada123");
    core::FtpRequest wanted = request(server->otherHost());
    wanted.proxy = {QStringLiteral("127.0.0.1"), QString::number(proxy.port()),
                    QLatin1String(ProxyTestServer::kUser),
                    QLatin1String(ProxyTestServer::kPassword)};

    const core::FtpResult result = download(server->config()).run(wanted);
    EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
    EXPECT_EQ(result.route, core::FtpRoute::Direct);
    EXPECT_EQ(fileBytes(local()), primaryContent);
    EXPECT_TRUE(recorded.statuses.contains(
        QStringLiteral("Conectado a %1 (conexão direta).").arg(server->otherHost())));

    // A server that answers and refuses is not asked again through the proxy.
    EXPECT_THROW(download(wrongPassword).run(wanted), core::Error);
    // No CONNECT in the proxy's log shows that, after the server answered and refused the login,
    // no tunnel was tried.
    EXPECT_FALSE(proxy.log().contains("): CONNECT ")) << proxy.log().constData();
}

// The server listens on ::1 only, which the transfer (IPv4 only) cannot reach
// directly but the proxy can.
TEST_F(FtpDownloadTest, TunnelsThroughTheProxyOnlyWhenTheServerCannotBeReached) {
    // The server listens only on IPv6 loopback, so the direct attempt fails and the proxy is the
    // only route that works.
    FtpTestServer hidden(0, FtpTestServer::Listen::Ipv6Loopback);
    hidden.putPrimaryFile(QStringLiteral("versao.zip"), primaryContent);
    const ProxyTestServer proxy;
    const QString proxyName = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    const transfer_testing::TraceCapture trace;
    core::FtpRequest wanted = request(hidden.ipv6Host());
    wanted.passive = false;
    wanted.proxy = {QStringLiteral("127.0.0.1"), QString::number(proxy.port()),
                    QLatin1String(ProxyTestServer::kUser),
                    QLatin1String(ProxyTestServer::kPassword)};

    // The route reported is ThroughProxy, and the status lines name both the failed direct attempt
    // and the proxy used.
    const core::FtpResult result = download(hidden.config()).run(wanted);
    EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
    EXPECT_EQ(result.route, core::FtpRoute::ThroughProxy);
    EXPECT_EQ(fileBytes(local()), primaryContent);
    EXPECT_TRUE(proxy.log().contains("): CONNECT [::1]:")) << proxy.log().constData();
    EXPECT_TRUE(recorded.statuses.contains(
        QStringLiteral("Sem conexão direta com %1; conectando pelo proxy %2.")
            .arg(hidden.ipv6Host(), proxyName)))
        << recorded.statuses.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(recorded.statuses.contains(
        QStringLiteral("Conectado a %1 pelo proxy %2.").arg(hidden.ipv6Host(), proxyName)));
    EXPECT_TRUE(trace.text().contains(QStringLiteral("túnel pelo proxy %1").arg(proxyName)));

    // With a wrong proxy password, the message joins the direct failure and the proxy's HTTP 401
    // into one sentence.
    wanted.proxy.password = QStringLiteral("senha-errada");
    QString failure;
    try {
        download(hidden.config()).run(wanted);
    } catch (const core::Error& error) {
        failure = error.message();
    }
    EXPECT_EQ(failure.toStdString(),
              QStringLiteral("Não foi possível conectar ao servidor FTP %1 (conexão direta). O "
                             "servidor proxy %2 recusou o usuário ou a senha do proxy (resposta "
                             "HTTP 401)")
                  .arg(hidden.ipv6Host(), proxyName)
                  .toStdString());

    // The trace shows the FTP password as "PASS ****". The loop checks that neither the FTP
    // password nor the proxy password appears in the trace, the proxy log or the message.
    EXPECT_TRUE(trace.text().contains(QStringLiteral("PASS ****"))) << trace.text().toStdString();
    for (const char* secret : {FtpTestServer::kPrimaryPassword, ProxyTestServer::kPassword}) {
        EXPECT_FALSE(trace.text().contains(QLatin1String(secret))) << secret;
        EXPECT_FALSE(proxy.log().contains(secret)) << secret;
        EXPECT_FALSE(failure.contains(QLatin1String(secret))) << secret;
    }
}

// A proxy that tunnels only to 443 refuses the FTP server with HTTP 403. The message names the
// proxy, the server and the status.
TEST_F(FtpDownloadTest, ProxyThatRefusesTheFtpPortIsNamed) {
    FtpTestServer hidden(0, FtpTestServer::Listen::Ipv6Loopback);
    const ProxyTestServer proxy(ProxyTestServer::Tunnels::HttpsOnly);
    core::FtpRequest wanted = request(hidden.ipv6Host());
    wanted.proxy = {QStringLiteral("127.0.0.1"), QString::number(proxy.port()),
                    QLatin1String(ProxyTestServer::kUser),
                    QLatin1String(ProxyTestServer::kPassword)};
    QString failure;
    try {
        download(hidden.config()).run(wanted);
    } catch (const core::Error& error) {
        failure = error.message();
    }
    EXPECT_EQ(failure, QStringLiteral("Não foi possível conectar ao servidor FTP %1 (conexão "
                                      "direta). O servidor proxy 127.0.0.1:%2 recusou a conexão "
                                      "com o servidor FTP %1 (resposta HTTP 403)")
                           .arg(hidden.ipv6Host())
                           .arg(proxy.port()));
}

TEST_F(FtpDownloadTest, SecondaryHostInCapitalsGetsTheSecondaryAccount) {
    core::UpdaterConfig config = server->config();
    // The configured secondary host is the other host written in capitals. The request uses the
    // lower-case name and still gets the secondary account's file, so the host comparison ignores
    // case.
    config.secondaryServer.ftpHost = server->otherHost().toUpper();
    const core::FtpResult result = download(config).run(request(server->otherHost()));
    EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
    EXPECT_EQ(fileBytes(local()), secondaryContent);
}

} // namespace
