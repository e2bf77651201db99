// Servers of the tests' own that lie, as an attacker's server would: they
// announce files far larger than the file may be, stream one without a
// length past its limit, or, asked to go on from a part, send other bytes
// under the same validator or from another offset than REST asked for. Every
// route (HTTP whole or resuming, FTP, the accelerator's ranges) keeps nothing
// past the limit and no part, says why, and never puts together a file of
// two.

#include "RangedTestServer.h"
#include "core/support/Error.h"
#include "core/transfer/FtpDownload.h"
#include "core/transfer/PartNote.h"
#include "core/transfer/RangedDownload.h"
#include "core/transfer/ResumablePart.h"
#include "core/transfer/TdmDownload.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testing_support::fileBytes;
using testing_support::writeFileBytes;
using transfer_testing::changingFileBody;
using transfer_testing::FtpTestServer;
using transfer_testing::patternBody;
using transfer_testing::RangedTestServer;

constexpr qint64 kLimit = 1000000;
constexpr qint64 kNoLimit = core::DownloadLimit::kNone;
constexpr qint64 kOverlap = core::ResumablePart::kOverlap;
const QByteArray kEarlier = "copia anterior";

enum class Route { Http, HttpResuming, Ftp, Accelerator };

struct Outcome {
    QString failure;
    // The body bytes the transfer kept.
    qint64 received = 0;
};

class LyingServers : public testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<RangedTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override { writeFileBytes(target(), kEarlier); }

    QString target() const { return folder.filePath(QStringLiteral("modulo.zip")); }
    QString notePath() const {
        return folder.filePath(QStringLiteral(".parciais/modulo.zip.nota"));
    }
    QStringList folderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // The part and its note, as an earlier transfer left them.
    void leavePart(const QByteArray& bytes, const core::PartNote& note) const {
        writeFileBytes(folder.filePath(QStringLiteral(".parciais/modulo.zip")), bytes);
        writeFileBytes(notePath(), note.text());
        QFile::setPermissions(folder.filePath(QStringLiteral(".parciais")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
    }

    // A part of a file of three times the limit, of the address url (a
    // note of any address does for FTP), as a transfer cut short left it:
    // its first bytes, or, ranged, the first bytes of each of four ranges.
    void leaveEarlierPart(bool ranged, const QString& url) const {
        constexpr qint64 size = 3 * kLimit;
        const QByteArray file = patternBody(size);
        core::PartNote note{core::PartNote::webSource(url), size, QStringLiteral("\"v1\""), {}};
        if (!ranged) {
            leavePart(file.left(kLimit / 2), note);
            return;
        }
        QByteArray part(size, '\0');
        for (qint64 first = 0; first < size; first += size / 4) {
            note.ranges << core::PartNote::Range{first, first + size / 4 - 1, kLimit / 4};
            part.replace(first, kLimit / 4, file.mid(first, kLimit / 4));
        }
        leavePart(part, note);
    }

    Outcome overHttp(const QString& path, bool resumable, qint64 maxBytes) const {
        core::TdmDownload download;
        download.resumable = resumable;
        download.maxBytes = maxBytes;
        Outcome outcome;
        try {
            download.DownloadHTTP(server->url(path), target());
        } catch (const core::Error& error) {
            outcome.failure = error.message();
        }
        outcome.received = download.received();
        return outcome;
    }

    Outcome overFtp(const FtpTestServer& ftp, qint64 maxBytes,
                    const core::FtpTransferEvents& events = {}) const {
        core::FtpRequest request;
        request.ARQUIVO = QStringLiteral("modulo.zip");
        request.CAMINHO = folder.path() + QLatin1Char('/');
        request.FTP_SERVER = ftp.secondaryHost();
        request.passive = true;
        request.resumable = true;
        request.maxBytes = maxBytes;
        core::FtpDownload download(ftp.config(), events);
        download.connectedPause = {};
        return {download.run(request).failure, download.received()};
    }

    Outcome byAccelerator(const QString& path, qint64 maxBytes) const {
        core::RangedDownload download;
        download.retryPause = std::chrono::milliseconds(0);
        download.maxBytes = maxBytes;
        Outcome outcome;
        try {
            download.fetch(server->url(path), target());
        } catch (const core::Error& error) {
            outcome.failure = error.message();
        }
        outcome.received = download.received();
        return outcome;
    }

    static inline std::unique_ptr<RangedTestServer> server;
    QTemporaryDir folder;
};

// Announced past the limit, nothing is kept; streamed past it without a
// length, the transfer stops at it. Either way the earlier file stays, no
// part is left (not even one an earlier run left to go on from), and the
// failure says why. Without a limit of its own, a file is still held to
// what the disk can take.
TEST_F(LyingServers, NoRouteKeepsABytePastTheFilesLimit) {
    struct Case {
        const char* what;
        Route route;
        // The server's path (HTTP, accelerator), or its lie (FTP, whose file
        // has three times the limit).
        QString path;
        FtpTestServer::Lie lie;
        qint64 maxBytes;
        const char* says;
        // Bytes arrived before the limit stopped them.
        bool streamed;
        // An earlier run left a part of the file, with its note.
        bool earlierPart = false;
    };
    const char* announced = "O servidor anuncia o arquivo modulo.zip com ";
    const char* passed = "O arquivo modulo.zip passou dos 1000000 bytes que ele pode ter";
    const char* noRoom = "Não há espaço para baixar o arquivo modulo.zip em ";
    const QString gigabytes = QStringLiteral("/grande?tamanho=21474836480");
    const QString noLength = QStringLiteral("/grande?tamanho=20000000&sem-tamanho=1");
    const QString petabyte = QStringLiteral("/grande?tamanho=1125899906842624");
    const QString rangedGigabytes = QStringLiteral("/faixas?tamanho=21474836480");
    const QString rangedPetabyte = QStringLiteral("/faixas?tamanho=1125899906842624");
    const QString rangedThreeTimes = QStringLiteral("/faixas?tamanho=%1").arg(3 * kLimit);
    using Lie = FtpTestServer::Lie;
    // clang-format off
    const Case cases[] = {
        {"HTTP, gigabytes", Route::Http, gigabytes, Lie::None, kLimit, announced, false},
        {"HTTP resuming, gigabytes", Route::HttpResuming, gigabytes, Lie::None, kLimit, announced, false},
        {"FTP, a petabyte by SIZE", Route::Ftp, {}, Lie::HugeSize, kLimit, announced, false},
        {"accelerator, gigabytes", Route::Accelerator, rangedGigabytes, Lie::None, kLimit, announced, false},
        {"HTTP, no length", Route::Http, noLength, Lie::None, kLimit, passed, true},
        {"HTTP resuming, no length", Route::HttpResuming, noLength, Lie::None, kLimit, passed, true},
        {"FTP, no SIZE", Route::Ftp, {}, Lie::NoSize, kLimit, passed, true},
        {"accelerator, no length", Route::Accelerator, noLength, Lie::None, kLimit, passed, true},
        {"HTTP, a petabyte", Route::Http, petabyte, Lie::None, kNoLimit, noRoom, false},
        {"HTTP resuming, a petabyte", Route::HttpResuming, petabyte, Lie::None, kNoLimit, noRoom, false},
        {"FTP, a petabyte by SIZE, no limit", Route::Ftp, {}, Lie::HugeSize, kNoLimit, noRoom, false},
        {"accelerator, a petabyte", Route::Accelerator, rangedPetabyte, Lie::None, kNoLimit, noRoom, false},
        {"HTTP resuming a part", Route::HttpResuming, rangedThreeTimes, Lie::None, kLimit, announced, false, true},
        {"FTP resuming a part, a petabyte by SIZE", Route::Ftp, {}, Lie::HugeSize, kLimit, announced, false, true},
        {"accelerator resuming a part", Route::Accelerator, rangedThreeTimes, Lie::None, kLimit, announced, false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.earlierPart)
            leaveEarlierPart(c.route == Route::Accelerator, server->url(c.path));
        Outcome outcome;
        switch (c.route) {
        case Route::Http:
        case Route::HttpResuming:
            outcome = overHttp(c.path, c.route == Route::HttpResuming, c.maxBytes);
            break;
        case Route::Ftp: {
            const FtpTestServer ftp(0, FtpTestServer::Listen::Ipv4Loopback, c.lie);
            ftp.putSecondaryFile(QStringLiteral("modulo.zip"), patternBody(3 * kLimit));
            outcome = overFtp(ftp, c.maxBytes);
            break;
        }
        case Route::Accelerator:
            outcome = byAccelerator(c.path, c.maxBytes);
            break;
        }

        EXPECT_TRUE(outcome.failure.startsWith(QString::fromUtf8(c.says)))
            << outcome.failure.toStdString();
        EXPECT_LE(outcome.received, std::min(c.maxBytes, kLimit));
        EXPECT_EQ(outcome.received > 0, c.streamed) << outcome.received;
        EXPECT_EQ(fileBytes(target()), kEarlier);
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    }
}

// Taken up from a part whose note the server still matches, the server
// sends other bytes than the part's (the same validator over another file,
// or the data from another offset than REST asked for): the answer does not
// begin with the part's last bytes, and the file is fetched again from
// nothing, whole and of one version.
TEST_F(LyingServers, APartTakenUpWithOtherBytesStartsOver) {
    constexpr qint64 size = 1000000;
    constexpr qint64 held = 400000;
    const QString url = server->url(QStringLiteral("/faixas?tamanho=%1&versao=2&chave=").arg(size));
    const QByteArray earlier = patternBody(size);
    const QByteArray later = changingFileBody(2, size);

    // HTTP: the rest of a part of version 1, asked for with its validator.
    leavePart(earlier.left(held),
              {core::PartNote::webSource(url + "http"), size, QStringLiteral("\"v1\""), {}});
    EXPECT_EQ(
        overHttp(QStringLiteral("/faixas?tamanho=%1&versao=2&chave=http").arg(size), true, kNoLimit)
            .failure,
        QString());
    EXPECT_TRUE(fileBytes(target()) == later);
    EXPECT_EQ(
        server->lines(QStringLiteral("/pedidos?chave=http")),
        (QStringList{QStringLiteral("bytes=%1-").arg(held - kOverlap), QStringLiteral("inteiro")}));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});

    // The accelerator: four ranges of version 1, each written in part.
    QList<core::PartNote::Range> ranges;
    QByteArray part(size, '\0');
    for (qint64 first = 0; first < size; first += size / 4) {
        ranges << core::PartNote::Range{first, first + size / 4 - 1, held / 2};
        part.replace(first, held / 2, earlier.mid(first, held / 2));
    }
    leavePart(part, {core::PartNote::webSource(url + "acelerador"), size, QStringLiteral("\"v1\""),
                     ranges});
    EXPECT_EQ(
        byAccelerator(QStringLiteral("/faixas?tamanho=%1&versao=2&chave=acelerador").arg(size),
                      kNoLimit)
            .failure,
        QString());
    EXPECT_TRUE(fileBytes(target()) == later);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});

    // FTP: a retrieval cancelled past the overlap, then the rest asked for
    // from a server whose REST is not where it sends from.
    QFile::remove(target());
    const FtpTestServer ftp(200 * 1024, FtpTestServer::Listen::Ipv4Loopback,
                            FtpTestServer::Lie::ShiftedRest);
    ftp.putSecondaryFile(QStringLiteral("modulo.zip"), earlier.left(600000));
    qint64 arrived = 0;
    core::FtpTransferEvents events;
    events.work = [&](qint64 bytes) {
        arrived = bytes;
    };
    events.cancelRequested = [&] {
        return arrived > 2 * kOverlap;
    };
    EXPECT_EQ(overFtp(ftp, kNoLimit, events).failure, QString());
    ASSERT_GT(fileBytes(notePath()).size(), 0) << "no part to take up";
    EXPECT_EQ(overFtp(ftp, kNoLimit).failure, QString());
    EXPECT_TRUE(fileBytes(target()) == earlier.left(600000));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
}

} // namespace
