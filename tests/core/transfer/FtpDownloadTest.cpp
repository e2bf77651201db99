#include "core/transfer/FtpDownload.h"

#include "TraceCapture.h"
#include "core/support/Error.h"
#include "support/FileContents.h"
#include "transfer/TransferServers.h"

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

const QByteArray primaryContent = "primaria:" + patternBody(200000);
const QByteArray secondaryContent = "secundaria:" + patternBody(100000);

// Everything the transfer reported, in order.
struct Recorded {
    QStringList firstLines, secondLines, statuses;
    QList<qint64> workBegins;
    qint64 lastWork = -1;
    int workEnds = 0, disconnects = 0;
};

class FtpDownloadTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<FtpTestServer>();
        server->putPrimaryFile(QStringLiteral("versao.zip"), primaryContent);
        server->putSecondaryFile(QStringLiteral("versao.zip"), secondaryContent);
    }
    static void TearDownTestSuite() { server.reset(); }

    QString caminho() const { return folder.path() + QLatin1Char('/'); }
    QString local() const { return caminho() + QStringLiteral("versao.zip"); }
    QString old() const { return local() + QStringLiteral("_old"); }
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
    const Case cases[] = {
        {server->secondaryHost(), true, secondaryContent},
        {server->secondaryHost(), false, secondaryContent},
        {server->otherHost(), true, primaryContent},
        {server->otherHost(), false, primaryContent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString() + (c.passive ? " passive" : " active"));
        QFile::remove(local());
        recorded = {};
        core::FtpRequest wanted = request(c.host);
        wanted.passive = c.passive;

        const core::FtpResult result = download(server->config()).run(wanted);
        EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
        EXPECT_EQ(fileBytes(local()), c.content);
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});

        const QString size = QString::number(c.content.size());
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

TEST_F(FtpDownloadTest, AsksTheServerForTheLowerCasedName) {
    const core::FtpResult result =
        download(server->config())
            .run(request(server->secondaryHost(), QStringLiteral("VERSAO.ZIP")));
    EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
    EXPECT_EQ(fileBytes(caminho() + QStringLiteral("VERSAO.ZIP")), secondaryContent);
}

TEST_F(FtpDownloadTest, PreviousCopyWaitsUnderOldOrComesBack) {
    struct Case {
        const char* remote;
        bool previous;
        core::FtpOutcome outcome;
        QStringList entries;
        QByteArray localContent, oldContent;
    };
    const Case cases[] = {
        {"versao.zip",
         true,
         core::FtpOutcome::Completed,
         {QStringLiteral("versao.zip"), QStringLiteral("versao.zip_old")},
         secondaryContent,
         "anterior"},
        {"nada.zip", true, core::FtpOutcome::Failed, {QStringLiteral("nada.zip")}, "anterior", {}},
        {"nada.zip", false, core::FtpOutcome::Failed, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + (c.previous ? " with a previous copy" : ""));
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

TEST_F(FtpDownloadTest, CancelMovesThePreviousCopyBackAfterTellingTheCaller) {
    // Slow enough that the cancel comes while bytes flow.
    FtpTestServer slow(100 * 1024);
    slow.putSecondaryFile(QStringLiteral("versao.zip"), patternBody(2 * 1024 * 1024));
    writeFileBytes(local(), "anterior");

    bool seenOldAtCancel = false;
    core::FtpTransferEvents events;
    events.cancelRequested = [this] {
        return recorded.lastWork > 0;
    };
    events.cancelled = [&] {
        seenOldAtCancel = QFile::exists(old()) && !QFile::exists(local());
    };
    const core::FtpResult result =
        download(slow.config(), events).run(request(slow.secondaryHost()));

    EXPECT_EQ(result.outcome, core::FtpOutcome::Cancelled);
    EXPECT_TRUE(seenOldAtCancel);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});
    EXPECT_EQ(fileBytes(local()), QByteArray("anterior"));
    EXPECT_EQ(recorded.workEnds, 0);
}

TEST_F(FtpDownloadTest, ConnectionFailuresRaiseAndLeaveTheFolderAlone) {
    core::UpdaterConfig wrongPassword = server->config();
    wrongPassword.secondaryFtpAccount.password = QStringLiteral("SenhaErrada123");
    // The primary account's home has no "contabilidade" folder at its root.
    core::UpdaterConfig noFolder = server->config();
    noFolder.secondaryFtpAccount = noFolder.primaryFtpAccount;

    struct Case {
        core::UpdaterConfig config;
        QString host, arquivo;
        const char* reason;
    };
    const Case cases[] = {
        {wrongPassword, server->secondaryHost(), QStringLiteral("versao.zip"),
         "recusou o usuário ou a senha"},
        {noFolder, server->secondaryHost(), QStringLiteral("versao.zip"), "negou o acesso à pasta"},
        {server->config(), QStringLiteral("127.0.0.1:1"), QStringLiteral("versao.zip"),
         "Não foi possível conectar ao servidor"},
        {server->config(), server->secondaryHost(), QStringLiteral("../versao.zip"),
         "Nome de arquivo inválido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        writeFileBytes(local(), "anterior");
        QString failure;
        try {
            download(c.config).run(request(c.host, c.arquivo));
        } catch (const core::Error& error) {
            failure = error.message();
        }
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reason))) << failure.toStdString();
        EXPECT_FALSE(failure.contains(c.config.secondaryFtpAccount.password));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});
        EXPECT_EQ(fileBytes(local()), QByteArray("anterior"));
    }
}

TEST_F(FtpDownloadTest, TunnelsThroughTheProxyInPassiveModeKeepingPasswordsOut) {
    const ProxyTestServer proxy;
    const transfer_testing::TraceCapture trace;
    core::FtpRequest wanted = request(server->otherHost());
    wanted.passive = false;
    wanted.proxy = {QStringLiteral("127.0.0.1"), QString::number(proxy.port()),
                    QLatin1String(ProxyTestServer::kUser),
                    QLatin1String(ProxyTestServer::kPassword)};

    const core::FtpResult result = download(server->config()).run(wanted);
    EXPECT_EQ(result.outcome, core::FtpOutcome::Completed) << result.failure.toStdString();
    EXPECT_EQ(fileBytes(local()), primaryContent);
    EXPECT_TRUE(proxy.log().contains("CONNECT")) << proxy.log().constData();

    wanted.proxy.password = QStringLiteral("senha-errada");
    QString failure;
    try {
        download(server->config()).run(wanted);
    } catch (const core::Error& error) {
        failure = error.message();
    }
    EXPECT_EQ(failure, QStringLiteral("O servidor proxy recusou a conexão (resposta HTTP 401)"));

    EXPECT_TRUE(trace.text().contains(QStringLiteral("PASS ****"))) << trace.text().toStdString();
    for (const char* secret : {FtpTestServer::kPrimaryPassword, ProxyTestServer::kPassword}) {
        EXPECT_FALSE(trace.text().contains(QLatin1String(secret))) << secret;
        EXPECT_FALSE(proxy.log().contains(secret)) << secret;
    }
}

} // namespace
