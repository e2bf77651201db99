/*
 * Tests the plain HTTP path of core::TdmDownload against a local test server shared by the whole
 * suite, plus a proxy test server where one is needed. Each test builds a fresh download and
 * points it at a server path and a target inside a per-test temporary folder. It then checks the
 * target's bytes, the events that fired and the folder's entries. On failure it checks the exact
 * Portuguese message carried by core::Error, which failureOf turns into a string so expected
 * failures compare with EXPECT_EQ.
 */
#include "TraceCapture.h"
#include "core/support/Error.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/TdmDownload.h"
#include "transfer/TransferServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using transfer_testing::HttpTestServer;
using transfer_testing::patternBody;
using transfer_testing::ProxyTestServer;

// Reads the whole file so tests can compare exact bytes; the open result is not checked, so an
// absent file reads as empty and shows up as a content mismatch.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// WriteOnly truncates, so this plants an exact "earlier copy" or stray file whatever was there
// before.
void writeContent(const QString& path, const QByteArray& content) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

// Returns the core::Error message, or a sentinel that can never equal an expected message when
// nothing was thrown; any other exception type escapes and fails the test.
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
    // One server serves every test in the suite, so its port, and the host text built from it,
    // stays the same across tests.
    static void SetUpTestSuite() { server = std::make_unique<HttpTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    // The folder is a per-fixture QTemporaryDir, so each test starts with an empty folder and no
    // earlier target.
    QString target() const { return folder.filePath(QStringLiteral("versao.zip")); }
    // Hidden entries are included so no leftover escapes the check, and name order makes the list
    // comparable to a sorted expectation.
    QStringList folderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    static inline std::unique_ptr<HttpTestServer> server;
    QTemporaryDir folder;
};

// With Content-Length the begin event gets 300000; without it begin gets 0, yet progress still
// ends at 300000 and end fires once in both cases.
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
        // Begin must fire exactly once, carrying the announced total or 0.
        EXPECT_EQ(begins, QList<qint64>{c.announced});
        EXPECT_EQ(last, 300000);
        EXPECT_EQ(ends, 1);
        // Only the final file may remain, so no temporary part survives a successful transfer.
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});
    }
}

// The test reads the target back as the request headers the /eco path answered with, so it can
// check what the client sent.
TEST_F(HttpDownload, SendsTheClientsHeaders) {
    core::TdmDownload download;
    download.DownloadHTTP(server->url(QStringLiteral("/eco")), target());
    const QByteArray headers = contentOf(target());
    EXPECT_TRUE(headers.contains("Accept: text/html, */*\n")) << headers.constData();
    EXPECT_TRUE(headers.contains("Cache-Control: no-store\n"));
    EXPECT_TRUE(headers.contains("Content-Type: text/html\n"));
    // No cookie header of any kind may be sent.
    EXPECT_FALSE(headers.contains("Cookie"));
}

// Only a whole 200 answer is the file; every failure names the server and
// the file in Portuguese, and leaves the earlier file as it was.
TEST_F(HttpDownload, FailureKeepsTheEarlierFileAndLeavesNoPartialOne) {
    // Failure messages name the server as address:port, built here from the suite server's port.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server->port());
    struct Case {
        QString url;
        QString failure;
    };
    const Case cases[] = {
        {server->url(QStringLiteral("/erro?codigo=404")),
         QStringLiteral("O arquivo erro não foi encontrado no servidor %1 (resposta HTTP 404)")
             .arg(host)},
        {server->url(QStringLiteral("/erro?codigo=500")),
         QStringLiteral("O servidor %1 não entregou o arquivo erro (resposta HTTP 500)").arg(host)},
        {server->url(QStringLiteral("/erro?codigo=206")),
         QStringLiteral("O servidor %1 enviou só uma parte do arquivo erro (resposta HTTP 206)")
             .arg(host)},
        {server->url(QStringLiteral("/erro?codigo=204")),
         QStringLiteral("O servidor %1 não entregou o arquivo erro (resposta HTTP 204)").arg(host)},
        {server->url(QStringLiteral("/redireciona")),
         QStringLiteral("O servidor %1 não entregou o arquivo redireciona (resposta HTTP 302)")
             .arg(host)},
        {server->url(QStringLiteral("/cai?tamanho=300000")),
         QStringLiteral("O arquivo cai chegou incompleto do servidor %1: a conexão foi "
                        "interrompida")
             .arg(host)},
        {QStringLiteral("http://127.0.0.1:1/arquivo"),
         QStringLiteral("Não foi possível conectar ao servidor 127.0.0.1:1")},
        {QStringLiteral("file:///etc/hostname"),
         QStringLiteral("O endereço do arquivo hostname não é um endereço de download válido")},
        // libcurl would take it for a server's name.
        {QStringLiteral("sem-esquema"),
         QStringLiteral("O endereço do arquivo sem-esquema não é um endereço de download válido")},
    };
    // Each case plants an earlier copy, then expects the exact message, the earlier bytes
    // untouched, and no partial file beside the target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        writeContent(target(), "copia anterior");
        core::TdmDownload download;
        EXPECT_EQ(failureOf(download, c.url, target()), c.failure);
        EXPECT_EQ(contentOf(target()), QByteArray("copia anterior"));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});
    }
}

// The stall limit is lowered to 2 seconds so the silent path fails quickly; the idle event counts
// how often the caller's loop got control while waiting.
TEST_F(HttpDownload, SilentServerFailsClearlyWhileTheCallerKeepsRunning) {
    core::TdmDownload download;
    download.timeouts.stall = std::chrono::seconds(2);
    int idleSteps = 0;
    download.events.idle = [&] {
        ++idleSteps;
    };

    const QString failure = failureOf(download, server->url(QStringLiteral("/silencio")), target());
    EXPECT_EQ(failure, QStringLiteral("O servidor 127.0.0.1:%1 ficou 2 segundos sem enviar dados e "
                                      "o download do arquivo silencio foi interrompido")
                           .arg(server->port()));
    // The event loop ran many times while nothing arrived.
    EXPECT_GT(idleSteps, 10);
    // The folder started empty, so a failed transfer must leave nothing at all in it, not even an
    // empty target.
    EXPECT_TRUE(folderEntries().isEmpty());
}

// A transfer that was killed leaves its part file behind: the next transfer
// of the same target removes it, but never the part file of a transfer that
// still runs, nor anything that is not a part file of this target.
TEST_F(HttpDownload, RemovesAbandonedPartFilesOfTheSameTargetOnly) {
    // The test expects these to survive: another target's part, a wrong suffix, uppercase hex and
    // a name that is not a part file at all.
    const QStringList kept = {
        QStringLiteral("outro.zip.0123abcd.part"), QStringLiteral("versao.zip.0123abcd.part.txt"),
        QStringLiteral("versao.zip.0123ABCD.part"), QStringLiteral("versao.zip_old")};
    // The two lowercase-hex part files of this target stand for killed transfers and are expected
    // to be removed.
    for (const QString& name : kept + QStringList{QStringLiteral("versao.zip.0123abcd.part"),
                                                  QStringLiteral("versao.zip.fedcba98.part")})
        writeContent(folder.filePath(name), "resto");
    // A link under a part file's name is not one of ours, nor is what it
    // points to.
    const QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(QStringLiteral("precioso"));
    writeContent(precious, "precioso");
    // A symbolic link named like a part file of this target; both the link and the file it points
    // to must survive.
    QFile::link(precious, folder.filePath(QStringLiteral("versao.zip.11111111.part")));
    const QStringList keptToo = {QStringLiteral("versao.zip.11111111.part")};
    // A live PartFile for the same target stands for a transfer still running; its generated name
    // is read from its device so it can appear in the expected listing.
    auto running = std::make_unique<core::PartFile>(target());
    const QString runningName = QFileInfo(running->device().fileName()).fileName();

    core::TdmDownload download;
    EXPECT_TRUE(
        download.DownloadHTTP(server->url(QStringLiteral("/arquivo?tamanho=5000")), target()));
    // Expected after the transfer: everything kept, the link, the new target and the running part,
    // sorted to match folderEntries.
    QStringList expected = kept + keptToo + QStringList{QStringLiteral("versao.zip"), runningName};
    expected.sort();
    EXPECT_EQ(folderEntries(), expected);
    EXPECT_EQ(contentOf(precious), QByteArray("precioso"));

    // Destroying the PartFile is expected to remove its own file, leaving the rest of the listing
    // as it was.
    running.reset();
    expected.removeOne(runningName);
    EXPECT_EQ(folderEntries(), expected);
}

TEST_F(HttpDownload, MissingFolderIsNamedInPortuguese) {
    const QString missing = folder.filePath(QStringLiteral("nao-existe"));
    const QString file = folder.filePath(QStringLiteral("arquivo"));
    writeContent(file, "x");
    // One place does not exist and the other is a plain file; each must yield its own reason after
    // the common prefix.
    const std::pair<QString, QString> cases[] = {
        {missing, QStringLiteral("a pasta %1 não existe").arg(missing)},
        {file, QStringLiteral("%1 não é uma pasta").arg(file)},
    };
    for (const auto& [place, reason] : cases) {
        core::TdmDownload download;
        // Compared as std::string so a mismatch prints readable text.
        EXPECT_EQ(failureOf(download, server->url(QStringLiteral("/arquivo")),
                            place + QStringLiteral("/versao.zip"))
                      .toStdString(),
                  QStringLiteral("Não foi possível criar o arquivo %1/versao.zip: %2")
                      .arg(place, reason)
                      .toStdString());
    }
}

TEST_F(HttpDownload, TargetThatCannotBeReplacedRefusesTheTransfer) {
    // The target path is made a directory holding a file, so the target cannot be replaced by a
    // file.
    QDir().mkpath(target());
    writeContent(target() + QStringLiteral("/em-uso"), "aberto");
    core::TdmDownload download;
    // The message is two lines joined by a carriage return: a fixed notice, then the reason naming
    // the target.
    EXPECT_EQ(
        failureOf(download, server->url(QStringLiteral("/arquivo")), target()),
        QStringLiteral("O download não será iniciado enquanto o Programa estiver sendo Utilizado\r"
                       "Não foi possível substituir o arquivo %1: é uma pasta")
            .arg(target()));
    // The refusal must not touch what lives inside the directory.
    EXPECT_EQ(contentOf(target() + QStringLiteral("/em-uso")), QByteArray("aberto"));
}

TEST_F(HttpDownload, BlankProxyServerMeansDirectWhateverThePort) {
    core::TdmDownload download;
    // With no proxy server set, even a non-numeric port must be ignored and the transfer must go
    // direct.
    download.proxy.port = QStringLiteral("não é porta");
    EXPECT_TRUE(
        download.DownloadHTTP(server->url(QStringLiteral("/arquivo?tamanho=5000")), target()));
    EXPECT_EQ(contentOf(target()), patternBody(5000));
}

// Each port is rejected for a different reason (not a number, zero, above 65535), and the earlier
// target must stay intact, so validation comes before any file work.
TEST_F(HttpDownload, BadProxyPortFailsBeforeTheTargetIsTouched) {
    struct Case {
        const char* port;
        QString failure;
    };
    const Case cases[] = {
        {"31x8", QStringLiteral("A porta do servidor proxy (31x8) não é válida: informe um "
                                "número de 1 a 65535")},
        {"0", QStringLiteral("A porta do servidor proxy (0) não é válida: informe um número de 1 "
                             "a 65535")},
        {"70000", QStringLiteral("A porta do servidor proxy (70000) não é válida: informe um "
                                 "número de 1 a 65535")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        writeContent(target(), "copia anterior");
        core::TdmDownload download;
        download.proxy.server = QStringLiteral("127.0.0.1");
        download.proxy.port = QString::fromLatin1(c.port);
        EXPECT_EQ(failureOf(download, server->url(QStringLiteral("/arquivo")), target()),
                  c.failure);
        EXPECT_EQ(contentOf(target()), QByteArray("copia anterior"));
    }
}

// The first transfer goes through the proxy with the right credentials, and the proxy's log must
// hold the full target URL.
TEST_F(HttpDownload, GoesThroughTheProxyWithItsCredentialsMaskedInTheTrace) {
    const ProxyTestServer proxy;
    const transfer_testing::TraceCapture trace;
    core::TdmDownload download;
    download.proxy.server = QStringLiteral("127.0.0.1");
    download.proxy.port = QString::number(proxy.port());
    download.proxy.user = QLatin1String(ProxyTestServer::kUser);
    download.proxy.password = QLatin1String(ProxyTestServer::kPassword);

    const QString url = server->url(QStringLiteral("/arquivo?tamanho=20000"));
    EXPECT_TRUE(download.DownloadHTTP(url, target()));
    EXPECT_EQ(contentOf(target()), patternBody(20000));
    EXPECT_TRUE(proxy.log().contains(url.toUtf8())) << proxy.log().constData();

    // A wrong password must end in the proxy's 401 message, keeping the earlier download and
    // leaving no partial file.
    download.proxy.password = QStringLiteral("senha-errada");
    EXPECT_EQ(failureOf(download, url, target()).toStdString(),
              QStringLiteral("O servidor proxy 127.0.0.1:%1 recusou o usuário ou a senha do proxy "
                             "(resposta HTTP 401)")
                  .arg(proxy.port())
                  .toStdString());
    EXPECT_EQ(contentOf(target()), patternBody(20000));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("versao.zip")});

    // Basic authentication sends Base64 of user:password, so the trace is checked for neither the
    // plain password nor its encoded form, only the masked header.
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
