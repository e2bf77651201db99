#include "TraceCapture.h"
#include "core/support/Error.h"
#include "core/transfer/TdmDownload.h"
#include "transfer/TransferServers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using transfer_testing::HttpTestServer;
using transfer_testing::patternBody;
using transfer_testing::ProxyTestServer;

QByteArray contentOf(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeContent(const QString& path, const QByteArray& content) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

QString failureOf(core::TdmDownload& download, const QString& url, const QString& target) {
    try {
        download.DownloadHTTP(url, target);
    } catch (const core::Error& error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

class HttpDownload : public testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<HttpTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    QString target() const { return folder.filePath(QStringLiteral("versao.zip")); }
    QStringList folderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    static inline std::unique_ptr<HttpTestServer> server;
    QTemporaryDir folder;
};

TEST_F(HttpDownload, ArrivesWithOrWithoutAnAnnouncedLength) {
    struct Case {
        const char* path;
        qint64 announced;
    };
    for (const Case& c : {Case{"/arquivo?tamanho=300000", 300000},
                          Case{"/arquivo?tamanho=300000&sem-tamanho=1", 0}}) {
        SCOPED_TRACE(c.path);
        QList<qint64> begins;
        qint64 last = -1;
        int ends = 0;
        core::TdmDownload download;
        download.events.begin = [&](qint64 total) {
            begins << total;
        };
        download.events.progress = [&](qint64 received) {
            last = received;
        };
        download.events.end = [&] {
            ++ends;
        };

        EXPECT_TRUE(download.DownloadHTTP(server->url(QString::fromLatin1(c.path)), target()));
        EXPECT_EQ(contentOf(target()), patternBody(300000));
        EXPECT_EQ(begins, QList<qint64>{c.announced});
        EXPECT_EQ(last, 300000);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});
    }
}

TEST_F(HttpDownload, SendsTheClientsHeaders) {
    core::TdmDownload download;
    download.DownloadHTTP(server->url(QStringLiteral("/eco")), target());
    const QByteArray headers = contentOf(target());
    EXPECT_TRUE(headers.contains("Accept: text/html, */*\n")) << headers.constData();
    EXPECT_TRUE(headers.contains("Cache-Control: no-store\n"));
    EXPECT_TRUE(headers.contains("Content-Type: text/html\n"));
    EXPECT_FALSE(headers.contains("Cookie"));
}

TEST_F(HttpDownload, FailureLeavesNeitherTheEarlierFileNorAPartialOne) {
    struct Case {
        QString url;
        const char* reason;
    };
    const Case cases[] = {
        {server->url(QStringLiteral("/erro?codigo=404")), "resposta HTTP 404"},
        {server->url(QStringLiteral("/erro?codigo=500")), "resposta HTTP 500"},
        {server->url(QStringLiteral("/redireciona")), "resposta HTTP 302"},
        {server->url(QStringLiteral("/cai?tamanho=300000")),
         "A conexão com o servidor foi interrompida"},
        {QStringLiteral("http://127.0.0.1:1/arquivo"), "Não foi possível conectar ao servidor"},
        {QStringLiteral("file:///etc/hostname"), "Falha na transferência"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        writeContent(target(), "copia anterior");
        core::TdmDownload download;
        const QString failure = failureOf(download, c.url, target());
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reason))) << failure.toStdString();
        EXPECT_TRUE(folderEntries().isEmpty())
            << folderEntries().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(HttpDownload, SilentServerFailsClearlyWhileTheCallerKeepsRunning) {
    core::TdmDownload download;
    download.timeouts.stall = std::chrono::seconds(2);
    int idleSteps = 0;
    download.events.idle = [&] {
        ++idleSteps;
    };

    const QString failure = failureOf(download, server->url(QStringLiteral("/silencio")), target());
    EXPECT_TRUE(failure.startsWith(QStringLiteral(
        "O servidor ficou 2 segundos sem enviar dados e a transferência foi interrompida")))
        << failure.toStdString();
    // The event loop ran many times while nothing arrived.
    EXPECT_GT(idleSteps, 10);
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(HttpDownload, TargetThatCannotBeDeletedRefusesTheTransfer) {
    QDir().mkpath(target());
    writeContent(target() + QStringLiteral("/em-uso"), "aberto");
    core::TdmDownload download;
    EXPECT_EQ(
        failureOf(download, server->url(QStringLiteral("/arquivo")), target()),
        QStringLiteral("O download não será iniciado enquanto o Programa estiver sendo Utilizado"));
    EXPECT_EQ(contentOf(target() + QStringLiteral("/em-uso")), QByteArray("aberto"));
}

TEST_F(HttpDownload, BlankProxyServerMeansDirectWhateverThePort) {
    core::TdmDownload download;
    download.vPortaProxy = QStringLiteral("não é porta");
    EXPECT_TRUE(
        download.DownloadHTTP(server->url(QStringLiteral("/arquivo?tamanho=5000")), target()));
    EXPECT_EQ(contentOf(target()), patternBody(5000));
}

TEST_F(HttpDownload, BadProxyPortFailsBeforeTheTargetIsTouched) {
    writeContent(target(), "copia anterior");
    core::TdmDownload download;
    download.vServidorProxy = QStringLiteral("127.0.0.1");
    download.vPortaProxy = QStringLiteral("31x8");
    EXPECT_EQ(failureOf(download, server->url(QStringLiteral("/arquivo")), target()),
              QStringLiteral("'31x8' não é um valor inteiro válido"));
    EXPECT_EQ(contentOf(target()), QByteArray("copia anterior"));
}

TEST_F(HttpDownload, GoesThroughTheProxyWithItsCredentialsMaskedInTheTrace) {
    const ProxyTestServer proxy;
    const transfer_testing::TraceCapture trace;
    core::TdmDownload download;
    download.vServidorProxy = QStringLiteral("127.0.0.1");
    download.vPortaProxy = QString::number(proxy.port());
    download.vUsuarioProxy = QLatin1String(ProxyTestServer::kUser);
    download.vSenhaProxy = QLatin1String(ProxyTestServer::kPassword);

    const QString url = server->url(QStringLiteral("/arquivo?tamanho=20000"));
    EXPECT_TRUE(download.DownloadHTTP(url, target()));
    EXPECT_EQ(contentOf(target()), patternBody(20000));
    EXPECT_TRUE(proxy.log().contains(url.toUtf8())) << proxy.log().constData();

    download.vSenhaProxy = QStringLiteral("senha-errada");
    EXPECT_TRUE(failureOf(download, url, target()).contains(QStringLiteral("resposta HTTP 401")));
    EXPECT_TRUE(folderEntries().isEmpty());

    const QString credentials = QString::fromLatin1(QByteArray(ProxyTestServer::kUser)
                                                        .append(':')
                                                        .append(ProxyTestServer::kPassword)
                                                        .toBase64());
    EXPECT_TRUE(trace.text().contains(QStringLiteral("Proxy-Authorization: ****")))
        << trace.text().toStdString();
    EXPECT_FALSE(trace.text().contains(QLatin1String(ProxyTestServer::kPassword)));
    EXPECT_FALSE(trace.text().contains(credentials));
}

} // namespace
