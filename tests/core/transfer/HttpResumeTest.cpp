#include "RangedTestServer.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "core/transfer/FileFetcher.h"
#include "core/transfer/PartNote.h"
#include "core/transfer/ResumablePart.h"
#include "core/transfer/ResumableParts.h"
#include "core/transfer/TdmDownload.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using testing_support::fileBytes;
using testing_support::writeFileBytes;
using transfer_testing::changingFileBody;
using transfer_testing::patternBody;
using transfer_testing::RangedTestServer;

constexpr qint64 kSize = 1000000;
// What the first GET of /corta sends before it drops the connection.
constexpr qint64 kCut = kSize * 2 / 5;
// How far before its end a part is taken up.
constexpr qint64 kOverlap = core::ResumablePart::kOverlap;

class HttpResume : public testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<RangedTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override { QDir().mkpath(folder()); }

    // A folder of an installation with a cedilla and blanks in its name.
    QString folder() const { return root.filePath(QStringLiteral("Instalação VELT/Exe")); }
    QString target() const { return folder() + QStringLiteral("/modulo.7z"); }
    QString parts() const { return folder() + QStringLiteral("/.parciais"); }
    QString part() const { return parts() + QStringLiteral("/modulo.7z"); }
    QString note() const { return part() + QStringLiteral(".nota"); }
    QStringList entries(const QString& path) const {
        return QDir(path).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Why the resumable transfer failed, or "".
    static QString fetch(const QString& url, const QString& target, qint64* received = nullptr) {
        core::TdmDownload download;
        download.resumable = true;
        QString failure;
        try {
            download.DownloadHTTP(url, target);
        } catch (const core::Error& error) {
            failure = error.message();
        }
        if (received)
            *received = download.received();
        return failure;
    }

    static inline std::unique_ptr<RangedTestServer> server;
    QTemporaryDir root;
};

// The first transfer is cut after kCut bytes; the second asks for the rest,
// from a little before, while the server shows the same version, and
// otherwise fetches the file whole, the right version byte for byte either
// way.
TEST_F(HttpResume, ACutTransferGoesOnFromWhereItStopped) {
    struct Case {
        const char* query;
        // The part the cut transfer leaves to be taken up.
        qint64 held;
        // The second transfer's requests, after the first one's whole GET.
        QStringList asked;
        // The body bytes the second transfer kept.
        qint64 fetched;
        int version;
    };
    const QString rest = QStringLiteral("bytes=%1-").arg(kCut - kOverlap);
    const QString whole = QStringLiteral("inteiro");
    const Case cases[] = {
        {"validador=etag", kCut, {rest}, kSize - kCut + kOverlap, 1},
        {"validador=data", kCut, {rest}, kSize - kCut + kOverlap, 1},
        // The file changed between the transfers: the answer is the new one
        // whole.
        {"validador=etag&muda=1", kCut, {rest}, kSize, 2},
        {"validador=data&muda=1", kCut, {rest}, kSize, 2},
        // The server ignores ranges.
        {"validador=etag&sem-faixas=1", kCut, {rest}, kSize, 1},
        // The server refuses the range, or answers another than asked for:
        // one more request, for the whole file.
        {"validador=etag&recusa=1", kCut, {rest, whole}, kSize, 1},
        {"validador=etag&mente=1", kCut, {rest, whole}, kSize, 1},
        // Nothing tells one version from another: nothing is kept.
        {"validador=nenhum", 0, {whole}, kSize, 1},
        {"validador=so-fraco", 0, {whole}, kSize, 1},
    };
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const QString name = QStringLiteral("corte%1").arg(++key);
        const QString url =
            server->url(QStringLiteral("/corta?tamanho=%1&chave=%2&").arg(kSize).arg(name) +
                        QLatin1String(c.query));
        writeFileBytes(target(), "copia anterior");
        const core::UpdaterConfig config = core::UpdaterConfig::defaults();
        core::TransferView quiet;
        core::FileFetcher fetcher(config, quiet);
        const core::FileRequest request{
            QStringLiteral("modulo.7z"), folder() + QLatin1Char('/'), url, {}, {}, false, true};

        const std::optional<QString> cut = fetcher.fetch(core::FetchRoute::Http, request);
        ASSERT_TRUE(cut.has_value());
        EXPECT_TRUE(cut->contains(QStringLiteral("chegou incompleto"))) << cut->toStdString();
        EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
        EXPECT_EQ(fetcher.receivedBytes(), kCut);
        EXPECT_EQ(core::resumableBytesHeld(target()), c.held);
        EXPECT_EQ(QFileInfo::exists(note()), c.held > 0);

        const std::optional<QString> failure = fetcher.fetch(core::FetchRoute::Http, request);
        EXPECT_FALSE(failure.has_value()) << failure->toStdString();
        EXPECT_TRUE(fileBytes(target()) == changingFileBody(c.version, kSize));
        EXPECT_EQ(fetcher.receivedBytes(), kCut + c.fetched);
        EXPECT_EQ(server->lines(QStringLiteral("/pedidos?chave=") + name),
                  QStringList{whole} + c.asked);
        EXPECT_EQ(server->lines(QStringLiteral("/enviados?chave=") + name).last().toLongLong(),
                  c.fetched);
        EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("modulo.7z")});
    }
}

TEST_F(HttpResume, TheRestIsAskedForTheVersionThePartBeganWithAndShownWhole) {
    core::TdmDownload download;
    download.resumable = true;
    QList<qint64> begins;
    qint64 last = 0;
    download.events.begin = [&](qint64 total) {
        begins << total;
    };
    download.events.progress = [&](qint64 received) {
        last = received;
    };
    const QString url =
        server->url(QStringLiteral("/corta?tamanho=%1&chave=condicao&validador=data").arg(kSize));
    EXPECT_THROW(download.DownloadHTTP(url, target()), core::Error);
    begins.clear();
    EXPECT_TRUE(download.DownloadHTTP(url, target()));

    EXPECT_EQ(server->lines(QStringLiteral("/condicoes?chave=condicao")),
              QStringList{QStringLiteral("Tue, 02 Jan 2024 01:00:00 GMT")});
    // The bar goes over the whole file, from where the part stopped.
    EXPECT_EQ(begins, QList<qint64>{kSize});
    EXPECT_EQ(last, kSize);
    EXPECT_EQ(download.received(), kSize + kOverlap);
}

// What lies in the parts folder is taken up only when its note is one of ours,
// describes the part and names this address; anything else means a fresh
// fetch, which puts the right file in place all the same.
TEST_F(HttpResume, APartIsTakenUpOnlyWhenItsNoteMatches) {
    const QString path = QStringLiteral("/faixas?tamanho=%1&chave=").arg(kSize);
    const QString address = server->url(path);
    const auto noteOf = [&](const QString& source, qint64 length, const char* validator) {
        return core::PartNote{source, length, QLatin1String(validator), {}}.text();
    };
    struct Case {
        const char* what;
        qint64 partSize;
        QByteArray note;
        bool resumed;
    };
    const QString other = server->url(QStringLiteral("/faixas?tamanho=%1&chave=outra").arg(kSize));
    const Case cases[] = {
        {"matching", 300000, noteOf(QStringLiteral("%1"), kSize, "\"v1\""), true},
        {"other address", 300000, noteOf(other, kSize, "\"v1\""), false},
        {"garbage", 300000, "lixo\r\n", false},
        {"LF line ends", 300000,
         noteOf(QStringLiteral("%1"), kSize, "\"v1\"").replace("\r\n", "\n"), false},
        {"negative length", 300000, noteOf(QStringLiteral("%1"), -kSize, "\"v1\""), false},
        {"huge length", 300000,
         "Origem=%1\r\nTamanho=99999999999999999999999\r\nValidador=\"v1\"\r\n", false},
        {"part longer than the file", kSize + 10, noteOf(QStringLiteral("%1"), kSize, "\"v1\""),
         false},
        {"part as long as the file", kSize, noteOf(QStringLiteral("%1"), kSize, "\"v1\""), false},
        {"ranges claiming more than the part holds", 300000,
         core::PartNote{
             QStringLiteral("%1"), kSize, QStringLiteral("\"v1\""), {{0, kSize - 1, 500000}}}
             .text(),
         false},
    };
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("nota%1").arg(++key);
        const QString url = address + name;
        QByteArray bogus = patternBody(c.partSize);
        // The bytes of a part that is not taken up must not reach the target.
        bogus[0] = 'X';
        writeFileBytes(part(), bogus);
        writeFileBytes(note(), QByteArray(c.note).replace("%1", url.toLatin1()));
        ::chmod(QFile::encodeName(parts()).constData(), 0700);

        EXPECT_EQ(fetch(url, target()), QString());
        EXPECT_EQ(server->lines(QStringLiteral("/pedidos?chave=") + name),
                  QStringList{c.resumed ? QStringLiteral("bytes=%1-").arg(c.partSize - kOverlap)
                                        : QStringLiteral("inteiro")});
        const QByteArray expected =
            c.resumed ? bogus.left(c.partSize) + patternBody(kSize).mid(c.partSize)
                      : patternBody(kSize);
        EXPECT_TRUE(fileBytes(target()) == expected);
        EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("modulo.7z")});
    }
}

// A parts folder or part that another user could have placed is not used:
// the transfer goes as a plain one, writes nothing through a link and leaves
// nothing of its own behind when it fails.
TEST_F(HttpResume, APartThatCannotBeTrustedIsNeitherUsedNorFollowed) {
    const QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(QStringLiteral("precioso"));
    struct Case {
        const char* what;
        std::function<void()> plant;
        // What the parts folder holds after the failed transfer.
        QStringList left;
    };
    const Case cases[] = {
        {"folder is a link",
         [&] { QFile::link(elsewhere.path(), parts()); },
         {QStringLiteral("precioso")}},
        {"folder others may write",
         [&] {
             QDir().mkpath(parts());
             ::chmod(QFile::encodeName(parts()).constData(), 0777);
         },
         {}},
        {"folder of another user",
         [&] {
             QDir().mkpath(parts());
             ::chmod(QFile::encodeName(parts()).constData(), 0700);
             ASSERT_EQ(::chown(QFile::encodeName(parts()).constData(), 65534, 65534), 0);
         },
         {}},
        {"part is a link",
         [&] {
             QDir().mkpath(parts());
             ::chmod(QFile::encodeName(parts()).constData(), 0700);
             QFile::link(precious, part());
         },
         {QStringLiteral("modulo.7z")}},
        {"part of another name too",
         [&] {
             QDir().mkpath(parts());
             ::chmod(QFile::encodeName(parts()).constData(), 0700);
             writeFileBytes(precious + QStringLiteral(".copia"), "precioso");
             ::link(QFile::encodeName(precious + QStringLiteral(".copia")).constData(),
                    QFile::encodeName(part()).constData());
         },
         {QStringLiteral("modulo.7z")}},
    };
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (::geteuid() != 0 && QByteArray(c.what).contains("another user"))
            continue; // only the superuser gives a folder away
        QDir(parts()).removeRecursively();
        QFile::remove(parts());
        writeFileBytes(precious, "precioso");
        c.plant();
        writeFileBytes(target(), "copia anterior");
        const QString url = server->url(
            QStringLiteral("/corta?tamanho=%1&chave=desconfia%2").arg(kSize).arg(++key));

        EXPECT_TRUE(fetch(url, target()).contains(QStringLiteral("chegou incompleto")));
        EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
        EXPECT_EQ(fileBytes(precious), QByteArray("precioso"));
        EXPECT_EQ(entries(parts()), c.left);
        EXPECT_EQ(entries(folder()),
                  (QStringList{QStringLiteral(".parciais"), QStringLiteral("modulo.7z")}));

        EXPECT_EQ(fetch(url, target()), QString());
        EXPECT_TRUE(fileBytes(target()) == patternBody(kSize));
        EXPECT_EQ(fileBytes(precious), QByteArray("precioso"));
    }
}

// A note that is a link is replaced, never written through.
TEST_F(HttpResume, ANoteThatIsALinkIsReplacedNotFollowed) {
    const QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(QStringLiteral("precioso"));
    writeFileBytes(precious, "precioso");
    QDir().mkpath(parts());
    ::chmod(QFile::encodeName(parts()).constData(), 0700);
    QFile::link(precious, note());
    const QString url = server->url(QStringLiteral("/corta?tamanho=%1&chave=elo").arg(kSize));

    EXPECT_TRUE(fetch(url, target()).contains(QStringLiteral("chegou incompleto")));
    EXPECT_FALSE(QFileInfo(note()).isSymLink());
    EXPECT_EQ(core::resumableBytesHeld(target()), kCut);
    EXPECT_EQ(fetch(url, target()), QString());
    EXPECT_TRUE(fileBytes(target()) == patternBody(kSize));
    EXPECT_EQ(fileBytes(precious), QByteArray("precioso"));
    EXPECT_EQ(
        server->lines(QStringLiteral("/pedidos?chave=elo")),
        (QStringList{QStringLiteral("inteiro"), QStringLiteral("bytes=%1-").arg(kCut - kOverlap)}));
}

// Two transfers of one target never write one part: while one holds it, the
// other goes through a part file of its own.
TEST_F(HttpResume, ASecondTransferOfTheSameTargetLeavesTheHeldPartAlone) {
    writeFileBytes(part(), "ocupada");
    writeFileBytes(
        note(),
        core::PartNote{QStringLiteral("http://127.0.0.1/outro"), 1000, "\"v1\"", {}}.text());
    ::chmod(QFile::encodeName(parts()).constData(), 0700);
    std::unique_ptr<core::ResumablePart> held = core::ResumablePart::open(target());
    ASSERT_TRUE(held);

    EXPECT_EQ(fetch(server->url(QStringLiteral("/faixas?tamanho=%1").arg(kSize)), target()),
              QString());
    EXPECT_TRUE(fileBytes(target()) == patternBody(kSize));
    EXPECT_EQ(fileBytes(part()), QByteArray("ocupada"));
    EXPECT_EQ(core::ResumablePart::open(target()), nullptr);
    held.reset();
    EXPECT_EQ(fileBytes(part()), QByteArray("ocupada"));
}

} // namespace
