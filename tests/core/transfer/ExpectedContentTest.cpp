// A file that a signed publication lists must arrive with the listed size
// and SHA-256 by every route. Over HTTP and FTP it is hashed as it arrives and
// a file that differs never takes the target's place, nor stays as a part to
// be taken up again; the accelerator's file, which the accelerator puts in
// place itself, is removed when it differs.

#include "RangedTestServer.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "core/support/Sha256.h"
#include "core/transfer/DownloadFileDevice.h"
#include "core/transfer/FileFetcher.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/RangedDownload.h"
#include "core/transfer/ResumablePart.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testing_support::fileBytes;
using testing_support::writeFileBytes;
using transfer_testing::FtpTestServer;
using transfer_testing::patternBody;
using transfer_testing::RangedTestServer;

constexpr qint64 kSize = 600000;
const QByteArray kEarlier = "copia anterior";
const QString kName = QStringLiteral("modulo.zip");

core::ExpectedContent expectedOf(const QByteArray& bytes) {
    core::Sha256 hash;
    hash.add(bytes);
    return {bytes.size(), hash.finish()};
}

// The bytes this process has read from files so far (not from sockets,
// which libcurl reads with recv()).
qint64 bytesReadFromFiles() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// The same length, one byte changed.
QByteArray otherBytes(QByteArray bytes) {
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] + 1);
    return bytes;
}

// Cancels an FTP retrieval once a little more than a part's overlap arrived,
// when asked to.
class CancellingView : public core::TransferView {
public:
    bool cancel = false;

    core::FtpTransferEvents ftpBegins(const core::FtpRequest&) override {
        core::FtpTransferEvents events;
        events.work = [this](qint64 bytes) {
            m_arrived = bytes;
        };
        events.cancelRequested = [this] {
            return cancel && m_arrived > 2 * core::ResumablePart::kOverlap;
        };
        return events;
    }

private:
    qint64 m_arrived = 0;
};

enum class Route { Http, HttpResuming, Ftp, FtpResuming, Accelerator };

const char* nameOf(Route route) {
    switch (route) {
    case Route::Http:
        return "HTTP";
    case Route::HttpResuming:
        return "HTTP resuming";
    case Route::Ftp:
        return "FTP";
    case Route::FtpResuming:
        return "FTP resuming";
    case Route::Accelerator:
        return "accelerator";
    }
    return "";
}

class ExpectedContent : public testing::Test {
protected:
    static void SetUpTestSuite() {
        http = std::make_unique<RangedTestServer>();
        ftp = std::make_unique<FtpTestServer>();
        ftp->putSecondaryFile(kName, patternBody(kSize));
        // Slow enough for a retrieval to be cancelled half-way.
        slowFtp = std::make_unique<FtpTestServer>(200 * 1024);
        slowFtp->putSecondaryFile(kName, patternBody(kSize));
    }
    static void TearDownTestSuite() {
        http.reset();
        ftp.reset();
        slowFtp.reset();
    }

    void SetUp() override { writeFileBytes(target(), kEarlier); }

    QString target() const { return folder.filePath(kName); }
    QString part() const { return folder.filePath(QStringLiteral(".parciais/") + kName); }
    QStringList entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDir::Name);
    }

    // By HTTP, the file of /corta: its first transfer is cut short.
    core::FileRequest request(Route route, const QString& key, const FtpTestServer& ftpServer,
                              const std::optional<core::ExpectedContent>& expected) const {
        core::FileRequest request;
        request.remoteName = kName;
        request.folder = folder.path() + QLatin1Char('/');
        request.url = http->url(QStringLiteral("/corta?tamanho=%1&chave=%2").arg(kSize).arg(key));
        request.ftpHost = ftpServer.secondaryHost();
        request.passive = true;
        request.resumable = route == Route::HttpResuming || route == Route::FtpResuming;
        request.expected = expected;
        return request;
    }

    // Why the file did not arrive, or "".
    QString fetch(core::FileFetcher& fetcher, Route route, const core::FileRequest& request) {
        const core::FetchRoute by = route == Route::Accelerator ? core::FetchRoute::Accelerator
                                    : route == Route::Ftp || route == Route::FtpResuming
                                        ? core::FetchRoute::Ftp
                                        : core::FetchRoute::Http;
        return fetcher.fetch(by, request).value_or(QString());
    }

    // The accelerator as its program runs it: the file in ranges, put in
    // place by the transfer itself.
    void useAccelerator(core::FileFetcher& fetcher) {
        fetcher.setAccelerator(
            [this](const core::FileRequest& request, qint64& received) -> std::optional<QString> {
                acceleratorLimit = request.maxBytes;
                core::RangedDownload download;
                download.retryPause = {};
                download.maxBytes = request.maxBytes;
                const QString url =
                    http->url(QStringLiteral("/faixas?tamanho=%1").arg(kSize)); // four ranges
                std::optional<QString> failure;
                try {
                    download.fetch(url, QDir(request.folder).filePath(request.remoteName));
                } catch (const core::Error& error) {
                    failure = error.message();
                }
                received += download.received();
                return failure;
            });
    }

    static inline std::unique_ptr<RangedTestServer> http;
    static inline std::unique_ptr<FtpTestServer> ftp;
    static inline std::unique_ptr<FtpTestServer> slowFtp;
    QTemporaryDir folder;
    qint64 acceleratorLimit = 0;
};

// The right file takes the target's place. One of the listed length with
// other bytes, or of another length, is refused once it has arrived; one
// announced longer than listed before a byte is kept. A refused file leaves
// the earlier target as it was and no part.
TEST_F(ExpectedContent, EveryRouteInstallsOnlyTheListedFile) {
    const QByteArray body = patternBody(kSize);
    const core::ExpectedContent right = expectedOf(body);
    const QString prefix = QStringLiteral("O arquivo modulo.zip não confere com a publicação "
                                          "assinada: ");
    struct Case {
        const char* what;
        core::ExpectedContent expected;
        QString says; // "" when the file arrives
        // Whether bytes of the body were kept.
        bool kept;
        // Where the accelerator leaves the earlier file (it replaces it).
        bool earlierStays;
    };
    const Case cases[] = {
        {"right", right, {}, true, false},
        {"other bytes", expectedOf(otherBytes(body)),
         prefix + QStringLiteral("seu SHA-256 não é o que a publicação lista"), true, false},
        {"shorter than listed",
         {kSize + 1, right.sha256},
         prefix + QStringLiteral("tem %1 bytes, e a publicação lista %2").arg(kSize).arg(kSize + 1),
         true,
         false},
        {"announced longer than listed",
         {kSize - 1, right.sha256},
         QStringLiteral("O servidor anuncia o arquivo modulo.zip com %1 bytes, mais do que os %2 "
                        "bytes que ele pode ter")
             .arg(kSize)
             .arg(kSize - 1),
         false,
         true},
    };
    for (const Route route :
         {Route::Http, Route::HttpResuming, Route::Ftp, Route::FtpResuming, Route::Accelerator}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(route)) + ", " + c.what);
            QDir(folder.path()).removeRecursively();
            writeFileBytes(target(), kEarlier);
            const core::UpdaterConfig config = ftp->config();
            core::TransferView quiet;
            core::FileFetcher fetcher(config, quiet);
            useAccelerator(fetcher);
            core::FileRequest asked = request(route, {}, *ftp, c.expected);
            asked.url = http->url(QStringLiteral("/faixas?tamanho=%1").arg(kSize));

            const qint64 readBefore = bytesReadFromFiles();
            const QString failure = fetch(fetcher, route, asked);
            const qint64 read = bytesReadFromFiles() - readBefore;

            EXPECT_TRUE(c.says.isEmpty() ? failure.isEmpty() : failure.contains(c.says))
                << failure.toStdString();
            EXPECT_EQ(fetcher.receivedBytes() > 0, c.kept) << fetcher.receivedBytes();
            const bool ftpRoute = route == Route::Ftp || route == Route::FtpResuming;
            const QStringList arrived =
                ftpRoute ? QStringList{kName, kName + QStringLiteral("_old")} : QStringList{kName};
            if (c.says.isEmpty()) {
                EXPECT_TRUE(fileBytes(target()) == body);
                EXPECT_EQ(entries(), arrived);
            } else if (route != Route::Accelerator || c.earlierStays) {
                EXPECT_EQ(fileBytes(target()), kEarlier);
                EXPECT_EQ(entries(), QStringList{kName});
            } else {
                EXPECT_EQ(entries(), QStringList());
            }
            // Hashed as it arrived, the file is not read again to be checked;
            // only the accelerator's file, which another program writes in
            // ranges, is.
            if (route == Route::Accelerator) {
                EXPECT_EQ(acceleratorLimit, c.expected.size);
                EXPECT_GE(read, c.kept && c.expected.size == kSize ? kSize : 0);
            } else {
                EXPECT_LT(read, kSize / 2);
            }
        }
    }
}

// A part that a cut transfer left is taken up, and its bytes hashed with
// those that come after them. When its first bytes are not the file's (they
// came from another file), the whole is refused and the part goes with its
// note; the next transfer fetches the file afresh and puts it in place.
TEST_F(ExpectedContent, APartTakenUpIsHeldToThePublicationToo) {
    const QByteArray body = patternBody(kSize);
    struct Case {
        Route route;
        bool foreignHead;
    };
    const Case cases[] = {
        {Route::HttpResuming, false},
        {Route::HttpResuming, true},
        {Route::FtpResuming, false},
        {Route::FtpResuming, true},
    };
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.route)) + (c.foreignHead ? ", foreign head" : ""));
        QDir(folder.path()).removeRecursively();
        writeFileBytes(target(), kEarlier);
        const core::UpdaterConfig config = slowFtp->config();
        CancellingView view;
        core::FileFetcher fetcher(config, view);
        const core::FileRequest asked =
            request(c.route, QStringLiteral("parte%1").arg(++key), *slowFtp, expectedOf(body));

        // The first transfer is cut (HTTP) or cancelled (FTP) half-way.
        view.cancel = true;
        fetch(fetcher, c.route, asked);
        view.cancel = false;
        ASSERT_TRUE(QFile::exists(part()));
        const qint64 held = QFile(part()).size();
        ASSERT_GT(held, 2 * core::ResumablePart::kOverlap);
        if (c.foreignHead) {
            QFile file(part());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.write("outro arquivo");
        }
        const qint64 before = fetcher.receivedBytes();

        const QString failure = fetch(fetcher, c.route, asked);
        // Only the rest was fetched, a little before the part's end on.
        EXPECT_LT(fetcher.receivedBytes() - before,
                  kSize - held + 2 * core::ResumablePart::kOverlap);
        if (!c.foreignHead) {
            EXPECT_EQ(failure, QString());
            EXPECT_TRUE(fileBytes(target()) == body);
            continue;
        }
        EXPECT_TRUE(failure.contains(QStringLiteral("seu SHA-256 não é o que a publicação lista")))
            << failure.toStdString();
        EXPECT_EQ(fileBytes(target()), kEarlier);
        EXPECT_EQ(entries(), QStringList{kName});

        const qint64 refused = fetcher.receivedBytes();
        EXPECT_EQ(fetch(fetcher, c.route, asked), QString());
        EXPECT_TRUE(fileBytes(target()) == body);
        EXPECT_EQ(fetcher.receivedBytes() - refused, kSize);
    }
}

// Code that writes to a QIODevice writes through the same hashing, also after
// the file began again.
TEST_F(ExpectedContent, ADeviceOverADownloadFileIsHeldToThePublication) {
    const QByteArray body = patternBody(kSize);
    struct Case {
        const char* what;
        bool resumable;
        QByteArray expected;
        // Bytes written before the file is emptied and written again.
        QByteArray discarded;
        bool arrives;
    };
    const Case cases[] = {
        {"part file", false, body, {}, true},
        {"part file, other bytes", false, otherBytes(body), {}, false},
        {"resumable part, begun again", true, body, "primeira tentativa", true},
        {"resumable part, other bytes", true, otherBytes(body), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFileBytes(target(), kEarlier);
        std::unique_ptr<core::DownloadFile> file;
        core::ResumablePart* resumable = nullptr;
        if (c.resumable) {
            std::unique_ptr<core::ResumablePart> part = core::ResumablePart::open(target());
            ASSERT_TRUE(part);
            resumable = part.get();
            file = std::move(part);
        } else {
            file = std::make_unique<core::PartFile>(target());
        }
        file->expect(expectedOf(c.expected));
        core::DownloadFileDevice device(*file);
        if (!c.discarded.isEmpty()) {
            ASSERT_EQ(device.write(c.discarded), c.discarded.size());
            ASSERT_TRUE(resumable->restart(std::nullopt));
        }
        for (qsizetype at = 0; at < body.size(); at += 65536)
            ASSERT_GT(device.write(body.mid(at, 65536)), 0);

        QString failure;
        const qint64 readBefore = bytesReadFromFiles();
        try {
            file->commit();
        } catch (const core::Error& error) {
            failure = error.message();
        }
        // What was written, also before the file began again, is not read.
        EXPECT_LT(bytesReadFromFiles() - readBefore, kSize / 2);
        file.reset();
        EXPECT_EQ(failure.isEmpty(), c.arrives) << failure.toStdString();
        EXPECT_TRUE(fileBytes(target()) == (c.arrives ? body : kEarlier));
        EXPECT_EQ(entries(), QStringList{kName});
    }
}

} // namespace
