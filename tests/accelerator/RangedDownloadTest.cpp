/*
 * Runs core::RangedDownload against one ranged HTTP test server shared by the whole suite,
 * fetching each time into the fixture's temporary folder. Each check covers the stream and retry
 * counts in the returned outcome, the resulting bytes against the server's pattern body, and that
 * the folder holds only the target afterwards. Every test builds a fresh downloader with no pause
 * between retries, so cases that retry run at full speed. Failures are matched on the message of
 * the core::Error that fetch throws. One test reads back the server's log of Range headers to see
 * where a cut range was taken up again.
 */
#include "core/transfer/RangedDownload.h"

#include "RangedTestServer.h"
#include "core/support/Error.h"
#include "core/transfer/PartFile.h"
#include "support/FileContents.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

using testing_support::fileBytes;
using testing_support::writeFileBytes;
using transfer_testing::patternBody;
using transfer_testing::RangedTestServer;

// Large enough that the first case below splits it into four streams.
constexpr qint64 kSize = 3000000;

class RangedDownload : public testing::Test {
protected:
    // One server process serves every test; reset in TearDownTestSuite destroys it before static
    // destruction.
    static void SetUpTestSuite() { server = std::make_unique<RangedTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    // Every fetch writes to this one name inside the per-test folder, which QTemporaryDir removes
    // with the fixture.
    QString target() const { return folder.filePath(QStringLiteral("modulo.zip")); }
    // Hidden and system entries are listed too, so a leftover part file, FIFO or link would make
    // the comparison fail.
    QStringList folderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // Only retryPause is changed; a zero pause keeps retrying cases from waiting, and all other
    // settings keep their defaults.
    static core::RangedDownload download() {
        core::RangedDownload download;
        download.retryPause = std::chrono::milliseconds(0);
        return download;
    }
    // Returns the message of the core::Error that fetch throws, or a marker text when fetch
    // returns normally, so a missing failure shows up as a readable mismatch. Any other exception
    // type propagates and fails the test.
    static QString failureOf(const QString& url, const QString& target) {
        try {
            download().fetch(url, target);
        } catch (const core::Error& error) {
            return error.message();
        }
        return QStringLiteral("(no failure)");
    }

    // Static inline so the suite-wide setup and teardown share one instance without a definition
    // outside the class.
    static inline std::unique_ptr<RangedTestServer> server;
    QTemporaryDir folder;
};

TEST_F(RangedDownload, ArrivesExactInRangesOrInOneStream) {
    struct Case {
        const char* path;
        qint64 size;
        int streams;
    };
    // Full size with ranges gives four streams and 600000 bytes gives three; every case without
    // usable ranges, or with nothing to fetch, gives one.
    const Case cases[] = {
        {"/faixas?tamanho=3000000", kSize, 4},
        // Too small for four parts worth a connection each.
        {"/faixas?tamanho=600000", 600000, 3},
        {"/faixas?tamanho=0", 0, 1},
        // No Accept-Ranges in the answers.
        {"/faixas?tamanho=3000000&sem-anuncio=1", kSize, 1},
        // Ranges announced, then every range answered with the whole file.
        {"/sem-faixas?tamanho=3000000", kSize, 1},
        // HEAD refused.
        {"/arquivo?tamanho=3000000", kSize, 1},
        // HEAD refused and no length in the answer.
        {"/arquivo?tamanho=3000000&sem-tamanho=1", kSize, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Seeding older content each time means the byte check also proves the target was
        // replaced, not appended to or kept.
        writeFileBytes(target(), "copia anterior");
        const core::RangedOutcome outcome =
            download().fetch(server->url(QString::fromLatin1(c.path)), target());
        EXPECT_EQ(outcome.streams, c.streams);
        // None of these servers cuts a stream, so falling back to one stream must not count as a
        // retry.
        EXPECT_EQ(outcome.retries, 0);
        // Using == inside EXPECT_TRUE keeps gtest from printing two multi-megabyte bodies on a
        // mismatch.
        EXPECT_TRUE(fileBytes(target()) == patternBody(c.size));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    }
}

TEST_F(RangedDownload, DroppedOrSilentRangeIsTakenUpWhereItStopped) {
    struct Case {
        const char* key;
        const char* extra;
    };
    // The stream of the cut range drops, or falls silent for longer than allowed.
    for (const Case& c : {Case{"cai", ""}, Case{"trava", "&trava=1"}}) {
        SCOPED_TRACE(c.key);
        const QString key = QLatin1String(c.key);
        // A one-second stall limit lets the silent stream of the "trava" case be given up quickly.
        core::RangedDownload impatient = download();
        impatient.timeouts.stall = std::chrono::seconds(1);
        // The chave parameter keys the server's request log, so the /pedidos lookup below reads
        // only this case's Range headers.
        const core::RangedOutcome outcome =
            impatient.fetch(server->url(QStringLiteral("/cai-faixa?tamanho=3000000&chave=") + key +
                                        QLatin1String(c.extra)),
                            target());
        EXPECT_EQ(outcome.streams, 4);
        EXPECT_EQ(outcome.retries, 1);
        EXPECT_TRUE(fileBytes(target()) == patternBody(kSize));

        // The first range asked for is the one cut short; it is asked for
        // again from a later byte to its same end.
        const QStringList asked =
            QString::fromLatin1(server->get(QStringLiteral("/pedidos?chave=") + key))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Four first ranges plus one more request for the range that was cut.
        ASSERT_EQ(asked.size(), 5) << asked.join(QLatin1Char(' ')).toStdString();
        // Static, so the pattern is compiled once for both cases.
        static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-(\\d+)$"));
        const QRegularExpressionMatch cut = range.match(asked.first());
        ASSERT_TRUE(cut.hasMatch());
        // A later request matches when it has the cut range's end byte and a larger start. For
        // example, a cut bytes=0-749999 taken up as bytes=400000-749999 matches. Lines that fail
        // the pattern capture empty strings, whose end never equals the cut's.
        const bool resumed = std::any_of(asked.begin() + 1, asked.end(), [&](const QString& line) {
            const QRegularExpressionMatch again = range.match(line);
            return again.captured(2) == cut.captured(2) &&
                   again.captured(1).toLongLong() > cut.captured(1).toLongLong();
        });
        EXPECT_TRUE(resumed) << asked.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(RangedDownload, FailureLeavesTheEarlierFileAndNoTemporaryOne) {
    struct Case {
        QString url;
        const char* reason;
    };
    // Redirects count as failures here rather than being followed; every case must leave the
    // earlier target untouched.
    const Case cases[] = {
        {server->url(QStringLiteral("/erro?codigo=404")), "resposta HTTP 404"},
        {server->url(QStringLiteral("/redireciona")), "resposta HTTP 302"},
        // Every answer ends early: each range is asked for again, in vain.
        {server->url(QStringLiteral("/mente?tamanho=3000000&modo=curto")),
         "chegou incompleto do servidor"},
        {server->url(QStringLiteral("/mente?tamanho=3000000&modo=longo")),
         "não entregou a parte pedida do arquivo"},
        {server->url(QStringLiteral("/mente?tamanho=3000000&modo=total")),
         "O arquivo mudou no servidor durante o download"},
        {server->url(QStringLiteral("/mente?tamanho=3000000&modo=muda")),
         "O arquivo mudou no servidor durante o download"},
        // A length no disk holds: refused before any body is asked for.
        {server->url(QStringLiteral("/faixas?tamanho=1000000000000000")),
         "Não foi possível reservar 1000000000000000 bytes"},
        {QStringLiteral("http://127.0.0.1:1/arquivo"), "Não foi possível conectar ao servidor"},
        {QStringLiteral("file:///etc/hostname"), "não é um endereço de download válido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        writeFileBytes(target(), "copia anterior");
        const QString failure = failureOf(c.url, target());
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reason))) << failure.toStdString();
        // The seeded content survives byte for byte, so the target is only replaced once a
        // download completes.
        EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
        // No temporary file is left behind on any of these failures.
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    }
}

TEST_F(RangedDownload, RemovesOnlyTheStaleTemporaryFilesOfItsTarget) {
    // Each name misses the stale pattern in one way: another target, no hex part, uppercase hex,
    // or an extra suffix. So only the target name followed by eight lowercase hex digits and .part
    // is treated as stale.
    const QStringList others = {
        QStringLiteral("outro.zip.0123abcd.part"), QStringLiteral("modulo.zip.part"),
        QStringLiteral("modulo.zip.0123ABCD.part"), QStringLiteral("modulo.zip.0123abcd.part.txt")};
    for (const QString& name : others)
        writeFileBytes(folder.filePath(name), "outro");
    // Matches the pattern and no download holds it, so this is the one file that should be
    // removed.
    writeFileBytes(folder.filePath(QStringLiteral("modulo.zip.0123abcd.part")), "morto");
    // Neither a FIFO nor a link under our names is opened or followed.
    const QString fifo = folder.filePath(QStringLiteral("modulo.zip.fedcba98.part"));
    // A FIFO under a matching name must be left alone; opening one for reading would block the
    // download.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // On Unix QFile::link makes a symbolic link, here under a matching name and pointing at
    // another target's file; it must survive as a link.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("outro.zip.0123abcd.part")),
                            folder.filePath(QStringLiteral("modulo.zip.00000000.part"))));
    // The file of a download still running.
    const std::unique_ptr<core::PartFile> running = std::make_unique<core::PartFile>(target());

    download().fetch(server->url(QStringLiteral("/faixas?tamanho=3000000")), target());

    EXPECT_TRUE(fileBytes(target()) == patternBody(kSize));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("modulo.zip.0123abcd.part"))));
    for (const QString& name : others)
        EXPECT_EQ(fileBytes(folder.filePath(name)), QByteArray("outro")) << name.toStdString();
    EXPECT_TRUE(QFileInfo(fifo).exists());
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("modulo.zip.00000000.part"))).isSymLink());
    EXPECT_TRUE(QFile::exists(running->device().fileName()));
}

} // namespace
