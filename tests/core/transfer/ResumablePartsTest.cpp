/*
 * Tests the resumable-part helpers against real files in a temporary folder. PartNote::parse must
 * accept only the exact text that text() produces, and resumableBytesHeld must count only bytes a
 * note vouches for. removeStaleParts must delete stale or orphaned entries in .parciais while
 * sparing held, foreign, linked and current ones. The fixture creates that folder with mode 0700
 * in SetUp, and put and age write files and back-date them, so each case controls both content and
 * modification time.
 */
#include "core/transfer/ResumableParts.h"

#include "core/transfer/PartNote.h"
#include "core/transfer/ResumablePart.h"
#include "support/FileContents.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testing_support::fileBytes;
using testing_support::writeFileBytes;

const QString kSource = QStringLiteral("http://127.0.0.1:8080/velt8zip/modulo.7z");

// A note with no ranges for a file of length bytes; the empty braces leave the range list empty.
core::PartNote wholeNote(qint64 length = 1000) {
    return {kSource, length, QStringLiteral("\"v1\""), {}};
}

// Two ranges that together cover bytes 0 to 999, each with a written count; the hostile cases show
// a count above the range's 500 bytes is refused.
core::PartNote rangedNote(qint64 firstWritten, qint64 secondWritten) {
    return {kSource,
            1000,
            QStringLiteral("\"v1\""),
            {{0, 499, firstWritten}, {500, 999, secondWritten}}};
}

TEST(PartNote, OnlyATextThisProgramWritesIsANote) {
    const core::PartNote ranged = rangedNote(100, 0);
    // The round trip must hold first, since every hostile text below is good with one change.
    ASSERT_EQ(core::PartNote::parse(ranged.text()), ranged);
    const QByteArray good = ranged.text();
    const auto with = [&](const char* from, const char* to) {
        return QByteArray(good).replace(from, to);
    };
    // Dropping the last two bytes removes the closing CRLF. The Tamanho variants reject a sign, a
    // leading zero, a value past qint64 and zero. The \x01 and \xe7 variants put a control byte
    // and a non-ASCII byte inside the quoted tag.
    const QByteArray hostile[] = {
        "",
        "lixo",
        good.left(good.size() - 2),
        QByteArray(good).replace("\r\n", "\n"),
        good + "Outra=1\r\n",
        with("Tamanho=1000", "Tamanho=-1000"),
        with("Tamanho=1000", "Tamanho=+1000"),
        with("Tamanho=1000", "Tamanho=01000"),
        with("Tamanho=1000", "Tamanho=99999999999999999999999"),
        with("Tamanho=1000", "Tamanho=0"),
        with("Origem=http", "Origem= http"),
        QByteArray(good).replace(QByteArray("Origem=" + kSource.toLatin1()), "Origem="),
        with("\"v1\"", ""),
        with("\"v1\"", "\"v\x01\""),
        with("\"v1\"", "\"v\xe7\""),
        // Ranges that do not cover the file, or claim more than they hold.
        with("0-499:100", "0-498:100"),
        with("0-499:100", "0-499:501"),
        with("0-499:100", "0-499:-1"),
        with("500-999:0", "500-1999:0"),
        with("Faixa=0-499:100", "Faixa=0-499"),
        QByteArray(good).repeated(2),
        good + QByteArray("Faixa=1000-1000:0\r\n").repeated(64),
        QByteArray(20000, 'x'),
    };
    for (const QByteArray& text : hostile) {
        SCOPED_TRACE(text.left(200).toStdString());
        EXPECT_EQ(core::PartNote::parse(text), std::nullopt);
    }
}

class ResumableParts : public testing::Test {
protected:
    QString parts() const { return folder.filePath(QStringLiteral(".parciais")); }
    QString inParts(const QString& name) const { return parts() + QLatin1Char('/') + name; }
    void SetUp() override {
        // Mode 0700 matters: the last test shows that a parts folder with wider permissions is
        // left untouched.
        QDir().mkpath(parts());
        ::chmod(QFile::encodeName(parts()).constData(), 0700);
    }
    void put(const QString& name, const QByteArray& content, int daysOld = 0) const {
        writeFileBytes(inParts(name), content);
        age(name, daysOld);
    }
    void age(const QString& name, int daysOld) const {
        QFile file(inParts(name));
        // The file is opened only so setFileTime has a handle; daysOld 0 stamps the current time.
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addDays(-daysOld),
                         QFileDevice::FileModificationTime);
    }
    // Hidden and System make dot files and dangling links show up, so no leftover escapes the
    // comparisons.
    QStringList entries() const {
        return QDir(parts()).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir folder;
};

// With rangedNote(100, 250) and a 1000-byte part, the held bytes are 100 + 250 = 350. With a
// 400-byte part, the range starting at 500 lies past the end and the answer is 0, not 100. A
// whole-file note vouches for a shorter part's full 300 bytes, but not for a part as long as the
// file or longer.
TEST_F(ResumableParts, BytesHeldAreThoseTheNoteVouchesFor) {
    struct Case {
        const char* what;
        qint64 partSize;
        std::optional<core::PartNote> note;
        qint64 held;
    };
    const Case cases[] = {
        {"beginning of the file", 300, wholeNote(), 300},
        {"the whole file, not taken up", 1000, wholeNote(), 0},
        {"longer than the file", 1200, wholeNote(), 0},
        {"ranges", 1000, rangedNote(100, 250), 350},
        {"ranges beyond the part's end", 400, rangedNote(100, 250), 0},
        {"no note", 300, std::nullopt, 0},
    };
    const QString target = folder.filePath(QStringLiteral("modulo.7z"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's note is removed first, so a case without a note really has none.
        QFile::remove(inParts(QStringLiteral("modulo.7z.nota")));
        put(QStringLiteral("modulo.7z"), QByteArray(c.partSize, 'x'));
        if (c.note)
            put(QStringLiteral("modulo.7z.nota"), c.note->text());
        EXPECT_EQ(core::resumableBytesHeld(target), c.held);
    }
}

// What no transfer will take up goes; what a transfer holds, what is not a
// plain file of ours and what belongs to a current target stays.
TEST_F(ResumableParts, StalePartsAndNotesGo) {
    const QByteArray note = wholeNote().text();
    // Each name gets a fresh part and note. Only fora.zip is missing from current, so of these
    // only it and its note are expected to go.
    for (const char* name : {"atual.zip", "ATUAL2.ZIP", "fora.zip", "emuso.zip"}) {
        put(QLatin1String(name), "parte");
        put(QLatin1String(name) + QStringLiteral(".nota"), note);
    }
    // Four days old: with the default age these count as stale even though velho.zip is current.
    put(QStringLiteral("velho.zip"), "parte", 4);
    put(QStringLiteral("velho.zip.nota"), note, 4);
    put(QStringLiteral(".velho.zip.nota"), note, 4);
    // sem-nota.zip has no note and so-nota.zip.nota has no part; both go although fresh and
    // current.
    put(QStringLiteral("sem-nota.zip"), "parte");
    put(QStringLiteral("so-nota.zip.nota"), note);
    // Neither a part nor a note of a current target, .alheio stays even at 30 days.
    put(QStringLiteral(".alheio"), "de outro", 30);
    const QTemporaryDir elsewhere;
    writeFileBytes(elsewhere.filePath(QStringLiteral("precioso")), "precioso");
    // elo.zip is a symlink to a file outside the folder. It and its old note stay, and the link
    // target's bytes are checked after cleanup.
    QFile::link(elsewhere.filePath(QStringLiteral("precioso")), inParts(QStringLiteral("elo.zip")));
    put(QStringLiteral("elo.zip.nota"), note, 4);
    // A transfer holds this part, old as it is.
    const std::unique_ptr<core::ResumablePart> held =
        core::ResumablePart::open(folder.filePath(QStringLiteral("emuso.zip")));
    ASSERT_TRUE(held);
    // Back-dated after open, so only the hold keeps emuso.zip and its note.
    age(QStringLiteral("emuso.zip"), 4);
    age(QStringLiteral("emuso.zip.nota"), 4);

    // Lower-case atual2.zip still protects ATUAL2.ZIP, so matching against current is expected to
    // ignore case.
    const QSet<QString> current = {QStringLiteral("atual.zip"),    QStringLiteral("atual2.zip"),
                                   QStringLiteral("emuso.zip"),    QStringLiteral("velho.zip"),
                                   QStringLiteral("sem-nota.zip"), QStringLiteral("so-nota.zip"),
                                   QStringLiteral("elo.zip")};
    QStringList removed = core::removeStaleParts(folder.path(), current);
    removed.sort();
    EXPECT_EQ(removed, (QStringList{QStringLiteral(".velho.zip.nota"), QStringLiteral("fora.zip"),
                                    QStringLiteral("fora.zip.nota"), QStringLiteral("sem-nota.zip"),
                                    QStringLiteral("so-nota.zip.nota"), QStringLiteral("velho.zip"),
                                    QStringLiteral("velho.zip.nota")}));
    EXPECT_EQ(entries(),
              (QStringList{QStringLiteral(".alheio"), QStringLiteral("ATUAL2.ZIP"),
                           QStringLiteral("ATUAL2.ZIP.nota"), QStringLiteral("atual.zip"),
                           QStringLiteral("atual.zip.nota"), QStringLiteral("elo.zip"),
                           QStringLiteral("elo.zip.nota"), QStringLiteral("emuso.zip"),
                           QStringLiteral("emuso.zip.nota")}));
    EXPECT_EQ(fileBytes(elsewhere.filePath(QStringLiteral("precioso"))), QByteArray("precioso"));

    // A shorter age takes the rest, but what a transfer holds.
    removed = core::removeStaleParts(folder.path(), current, std::chrono::hours(0));
    EXPECT_EQ(removed.size(), 4) << removed.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(inParts(QStringLiteral("emuso.zip"))));
}

TEST_F(ResumableParts, APartsFolderThatCannotBeTrustedIsLeftAlone) {
    const QTemporaryDir elsewhere;
    writeFileBytes(elsewhere.filePath(QStringLiteral("velho.zip")), "parte");
    QDir(parts()).removeRecursively();
    // parts() becomes a symlink to another folder, which removeStaleParts must neither follow nor
    // empty.
    QFile::link(elsewhere.path(), parts());
    EXPECT_EQ(core::removeStaleParts(folder.path(), {}), QStringList());
    EXPECT_EQ(fileBytes(elsewhere.filePath(QStringLiteral("velho.zip"))), QByteArray("parte"));

    // Removing the link and running SetUp again restores a real 0700 folder for the second check.
    QFile::remove(parts());
    SetUp();
    put(QStringLiteral("velho.zip"), "parte");
    ::chmod(QFile::encodeName(parts()).constData(), 0777);
    EXPECT_EQ(core::removeStaleParts(folder.path(), {}), QStringList());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("velho.zip")});
}

} // namespace
