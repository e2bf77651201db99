#include "core/transfer/RangedDownload.h"

#include "RangedTestServer.h"
#include "core/support/Error.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/PartNote.h"
#include "core/transfer/ResumablePart.h"
#include "core/transfer/ResumableParts.h"
#include "support/FileContents.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

using testing_support::fileBytes;
using testing_support::writeFileBytes;
using transfer_testing::changingFileBody;
using transfer_testing::patternBody;
using transfer_testing::RangedTestServer;

constexpr qint64 kSize = 3000000;
constexpr qint64 kOverlap = core::ResumablePart::kOverlap;

class RangedDownload : public testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<RangedTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    QString target() const { return folder.filePath(QStringLiteral("modulo.zip")); }
    QStringList folderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    static core::RangedDownload download() {
        core::RangedDownload download;
        download.retryPause = std::chrono::milliseconds(0);
        return download;
    }
    static QString failureOf(const QString& url, const QString& target) {
        try {
            download().fetch(url, target);
        } catch (const core::Error& error) {
            return error.message();
        }
        return QStringLiteral("(no failure)");
    }

    static inline std::unique_ptr<RangedTestServer> server;
    QTemporaryDir folder;
};

TEST_F(RangedDownload, ArrivesExactInRangesOrInOneStream) {
    struct Case {
        const char* path;
        qint64 size;
        int streams;
    };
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
        writeFileBytes(target(), "copia anterior");
        const core::RangedOutcome outcome =
            download().fetch(server->url(QString::fromLatin1(c.path)), target());
        EXPECT_EQ(outcome.streams, c.streams);
        EXPECT_EQ(outcome.retries, 0);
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
        core::RangedDownload impatient = download();
        impatient.timeouts.stall = std::chrono::seconds(1);
        const core::RangedOutcome outcome =
            impatient.fetch(server->url(QStringLiteral("/cai-faixa?tamanho=3000000&chave=") + key +
                                        QLatin1String(c.extra)),
                            target());
        EXPECT_EQ(outcome.streams, 4);
        EXPECT_EQ(outcome.retries, 1);
        EXPECT_TRUE(fileBytes(target()) == patternBody(kSize));

        // The first range asked for is the one cut short; it is asked for
        // again from a later byte to its same end, for the same version.
        const QStringList asked = server->lines(QStringLiteral("/pedidos?chave=") + key);
        EXPECT_EQ(server->lines(QStringLiteral("/condicoes?chave=") + key),
                  QStringList(asked.size(), QStringLiteral("\"v1\"")));
        ASSERT_EQ(asked.size(), 5) << asked.join(QLatin1Char(' ')).toStdString();
        static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-(\\d+)$"));
        const QRegularExpressionMatch cut = range.match(asked.first());
        ASSERT_TRUE(cut.hasMatch());
        const bool resumed = std::any_of(asked.begin() + 1, asked.end(), [&](const QString& line) {
            const QRegularExpressionMatch again = range.match(line);
            return again.captured(2) == cut.captured(2) &&
                   again.captured(1).toLongLong() > cut.captured(1).toLongLong();
        });
        EXPECT_TRUE(resumed) << asked.join(QLatin1Char(' ')).toStdString();
    }
}

// The file changes on the server after the first GET. Split by a validator,
// the parts of the first version are dropped and the second arrives whole;
// without one, a single stream fetches one version.
TEST_F(RangedDownload, AFileThatChangesOnTheServerArrivesAsOneWholeVersion) {
    struct Case {
        const char* query;
        int streams;
        int restarts;
        int version;
        // The If-Range of the ranges of the version that arrived; none were
        // asked for when empty.
        const char* condition;
    };
    const Case cases[] = {
        // The ETag changes while Last-Modified stays.
        {"validador=etag", 4, 1, 2, "\"v2\""},
        {"validador=data", 4, 1, 2, "Tue, 02 Jan 2024 02:00:00 GMT"},
        // Split by Last-Modified, which stays; the weak ETag shows the change.
        {"validador=fraco", 4, 1, 2, "Tue, 02 Jan 2024 10:00:00 GMT"},
        {"validador=so-fraco", 1, 0, 1, ""},
        {"validador=nenhum", 1, 0, 1, ""},
        // Still changing with each GET: one stream takes one version.
        {"validador=nenhum&mudancas=100", 1, 0, 1, ""},
        // Parts that do not show the validator are not trusted to match.
        {"validador=etag&parte-sem-validador=1", 1, 1, 2, "\"v2\""},
        {"validador=etag&parte-sem-validador=1&mudancas=0", 1, 0, 1, "\"v1\""},
    };
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const QString query =
            QStringLiteral("tamanho=3000000&chave=muda%1&").arg(++key) + QLatin1String(c.query);
        writeFileBytes(target(), "copia anterior");
        const core::RangedOutcome outcome =
            download().fetch(server->url(QStringLiteral("/muda?") + query), target());
        EXPECT_EQ(outcome.streams, c.streams);
        EXPECT_EQ(outcome.restarts, c.restarts);
        EXPECT_TRUE(fileBytes(target()) == changingFileBody(c.version, kSize));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
        // Every range went with the validator of the version it was split by.
        const QStringList conditions =
            server->lines(QStringLiteral("/condicoes?chave=muda%1").arg(key));
        EXPECT_EQ(conditions.isEmpty(), *c.condition == '\0') << conditions.join(' ').toStdString();
        if (!conditions.isEmpty()) {
            EXPECT_EQ(conditions.last(), QLatin1String(c.condition));
        }
    }
}

// A file that keeps changing, or a server that keeps saying so, is given up
// after a few fresh starts.
TEST_F(RangedDownload, AFileThatNeverSettlesIsGivenUp) {
    for (const char* path : {"/muda?tamanho=3000000&chave=sempre&validador=etag&mudancas=100",
                             "/mente?tamanho=3000000&modo=muda"}) {
        SCOPED_TRACE(path);
        writeFileBytes(target(), "copia anterior");
        core::RangedDownload download = this->download();
        download.restarts = 2;
        try {
            download.fetch(server->url(QLatin1String(path)), target());
            ADD_FAILURE() << "arrived";
        } catch (const core::Error& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("O arquivo mudou no servidor durante o download e continuou "
                                     "mudando nas 2 vezes em que foi baixado de novo desde o "
                                     "início"));
        }
        EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    }
}

// A server that cuts every answer short is asked again as often as allowed,
// and no more.
TEST_F(RangedDownload, AStreamCutShortEveryTimeIsAskedForAgainAsOftenAsAllowed) {
    for (const int ranges : {1, 4}) {
        SCOPED_TRACE(ranges);
        const QString key = QStringLiteral("limite%1").arg(ranges);
        core::RangedDownload limited = download();
        limited.ranges = ranges;
        limited.retries = 2;
        EXPECT_THROW(limited.fetch(server->url(QStringLiteral("/mente?tamanho=3000000&modo=curto&"
                                                              "chave=") +
                                               key),
                                   target()),
                     core::Error);
        // The first stream to use up its retries ends the download: it was
        // asked for three times; the others, at most as often. A stream asks
        // again from where it stopped, to the same end.
        const QStringList asked = server->lines(QStringLiteral("/pedidos?chave=") + key);
        QHash<QString, int> perRange;
        for (const QString& range : asked)
            ++perRange[range.section(QLatin1Char('-'), -1)];
        EXPECT_EQ(perRange.size(), ranges) << asked.join(QLatin1Char(' ')).toStdString();
        int most = 0;
        for (const int count : perRange)
            most = std::max(most, count);
        EXPECT_EQ(most, 3) << asked.join(QLatin1Char(' ')).toStdString();
    }
}

// A failure leaves the earlier file; what arrived of the new one waits in the
// parts folder when the next download can go on from it, and nothing is left
// otherwise.
TEST_F(RangedDownload, FailureLeavesTheEarlierFileAndOnlyAPartToGoOnFrom) {
    struct Case {
        QString url;
        const char* reason;
        bool partKept = false;
    };
    const Case cases[] = {
        {server->url(QStringLiteral("/erro?codigo=404")), "resposta HTTP 404"},
        {server->url(QStringLiteral("/redireciona")), "resposta HTTP 302"},
        // Every answer ends early: each range is asked for again, in vain.
        {server->url(QStringLiteral("/mente?tamanho=3000000&modo=curto")),
         "chegou incompleto do servidor", true},
        {server->url(QStringLiteral("/mente?tamanho=3000000&modo=longo")),
         "não entregou a parte pedida do arquivo"},
        {server->url(QStringLiteral("/mente?tamanho=3000000&modo=total")),
         "O arquivo mudou no servidor durante o download"},
        {server->url(QStringLiteral("/mente?tamanho=3000000&modo=muda")),
         "O arquivo mudou no servidor durante o download"},
        // A length no disk holds: refused before any body is asked for.
        {server->url(QStringLiteral("/faixas?tamanho=1000000000000000")),
         "Não há espaço para baixar o arquivo modulo.zip"},
        {QStringLiteral("http://127.0.0.1:1/arquivo"), "Não foi possível conectar ao servidor"},
        {QStringLiteral("file:///etc/hostname"), "não é um endereço de download válido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        writeFileBytes(target(), "copia anterior");
        const QString failure = failureOf(c.url, target());
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reason))) << failure.toStdString();
        EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
        const QStringList left =
            c.partKept ? QStringList{QStringLiteral(".parciais"), QStringLiteral("modulo.zip")}
                       : QStringList{QStringLiteral("modulo.zip")};
        EXPECT_EQ(folderEntries(), left);
        EXPECT_EQ(core::resumableBytesHeld(target()) > 0, c.partKept);
        QDir(folder.filePath(QStringLiteral(".parciais"))).removeRecursively();
    }
}

// A download stopped after bytes arrived leaves its part, whose note says how
// far each range got. The next download of the same address asks each range
// only for its rest, from a little before, while the server shows the same
// file, and otherwise fetches every range from its start.
TEST_F(RangedDownload, AStoppedDownloadGoesOnWithEachRangeWhereItStopped) {
    constexpr qint64 size = 1200000;
    struct Case {
        const char* what;
        std::function<void(core::PartNote&)> change;
        bool resumed;
    };
    const Case cases[] = {
        {"same file", {}, true},
        {"other version", [](core::PartNote& note) { note.validator = QStringLiteral("\"v0\""); },
         false},
        {"other address", [](core::PartNote& note) { note.source += QStringLiteral("&b=1"); },
         false},
    };
    const QString notePath = folder.filePath(QStringLiteral(".parciais/modulo.zip.nota"));
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("retoma%1").arg(++key);
        // Each range at 200 kB/s: more than a second for the whole file.
        const QString url =
            server->url(QStringLiteral("/faixas?tamanho=%1&taxa=200000&chave=").arg(size) + name);
        writeFileBytes(target(), "copia anterior");
        core::RangedDownload stopped = download();
        stopped.stopRequested = [this] {
            return core::resumableBytesHeld(target()) >= size / 3;
        };
        EXPECT_THROW(stopped.fetch(url, target()), core::Error);
        EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
        std::optional<core::PartNote> note = core::PartNote::parse(fileBytes(notePath));
        ASSERT_TRUE(note.has_value());
        ASSERT_EQ(note->ranges.size(), 4);
        const qint64 held = core::resumableBytesHeld(target());
        // The first download's streams have all ended on the server.
        const QDeadlineTimer deadline(10000);
        while (server->lines(QStringLiteral("/enviados?chave=") + name).size() < 4 &&
               !deadline.hasExpired())
            QThread::msleep(20);
        if (c.change) {
            c.change(*note);
            writeFileBytes(notePath, note->text());
        }

        download().fetch(url, target());
        EXPECT_TRUE(fileBytes(target()) == patternBody(size));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
        QStringList expected;
        qint64 again = 0;
        for (const core::PartNote::Range& range : note->ranges) {
            const qint64 from =
                c.resumed ? range.first + qMax<qint64>(range.written - kOverlap, 0) : range.first;
            if (range.first + (c.resumed ? range.written : 0) <= range.last) {
                expected << QStringLiteral("bytes=%1-%2").arg(from).arg(range.last);
                again += range.last - from + 1;
            }
        }
        QStringList asked = server->lines(QStringLiteral("/pedidos?chave=") + name).mid(4);
        asked.sort();
        expected.sort();
        EXPECT_EQ(asked, expected);
        qint64 sent = 0;
        for (const QString& count : server->lines(QStringLiteral("/enviados?chave=") + name).mid(4))
            sent += count.toLongLong();
        EXPECT_EQ(sent, again);
        EXPECT_GE(sent, c.resumed ? size - held : size);
    }
}

TEST_F(RangedDownload, RemovesOnlyTheStaleTemporaryFilesOfItsTarget) {
    const QStringList others = {
        QStringLiteral("outro.zip.0123abcd.part"), QStringLiteral("modulo.zip.part"),
        QStringLiteral("modulo.zip.0123ABCD.part"), QStringLiteral("modulo.zip.0123abcd.part.txt")};
    for (const QString& name : others)
        writeFileBytes(folder.filePath(name), "outro");
    writeFileBytes(folder.filePath(QStringLiteral("modulo.zip.0123abcd.part")), "morto");
    // Neither a FIFO nor a link under our names is opened or followed.
    const QString fifo = folder.filePath(QStringLiteral("modulo.zip.fedcba98.part"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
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
