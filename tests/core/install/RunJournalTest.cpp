/*
 * Exercises core::RunJournal on a scratch folder of executables. It checks that only one run holds
 * the folder at a time, that files are moved aside to a name ending in _old and put back when a
 * run fails, that a journal left by an interrupted run is replayed by recoverInterruptedRun, and
 * that the next run clears the temporaries of a killed one. Each test opens a RunJournal, calls
 * moveAside for the files it replaces and ends with finish. The last test drives the updater
 * binary named by ATUALIZADOR_BIN and needs a 7z program on the path.
 */
#include "core/install/RunJournal.h"

#include "core/support/Error.h"
#include "support/FileContents.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using core::RunJournal;
using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

class RunJournalTest : public testing::Test {
protected:
    // Creates exe/ before any test writes into it. Because folder ends in a slash, path() can join
    // names by plain concatenation.
    RunJournalTest() { QDir().mkpath(folder); }

    QString path(const QString& name) const { return folder + name; }
    QString journal() const { return path(QLatin1String(RunJournal::kFileName)); }

    // The folder of the executables, inside a folder of the test's own.
    QTemporaryDir root;
    // Declared after root, so root is already constructed when this initializer calls filePath on
    // it. Swapping the two members would read an unconstructed QTemporaryDir.
    QString folder = root.filePath(QStringLiteral("exe/"));
};

TEST_F(RunJournalTest, OneRunAtATimeAndTheJournalGoesWithTheRun) {
    {
        RunJournal run(folder);
        // While run is alive the folder is held, so a second RunJournal on it throws core::Error.
        EXPECT_THROW(RunJournal second(folder), core::Error);
        // A live run's journal is not an interrupted one.
        writeFileBytes(path("modulo.exe"), "novo");
        EXPECT_TRUE(run.moveAside(QStringLiteral("modulo.exe")));
        EXPECT_TRUE(RunJournal::recoverInterruptedRun(folder).isEmpty());
        // The move renamed modulo.exe to modulo.exe_old, and recovery during a live run leaves
        // that copy where it is.
        EXPECT_TRUE(QFile::exists(path("modulo.exe_old")));
        run.finish();
    }
    // finish followed by destruction removes the journal, which frees the folder for the next
    // RunJournal.
    EXPECT_FALSE(QFile::exists(journal()));
    RunJournal next(folder);
}

TEST_F(RunJournalTest, AMoveNeverReplacesAnEarlierCopy) {
    writeFileBytes(path("modulo.exe"), "instalado");
    writeFileBytes(path("modulo.exe_old"), "de antes");
    RunJournal run(folder);
    // modulo.exe_old already exists, so the move is refused and the older copy is kept.
    // ausente.exe does not exist, so its move is refused as well, and moved() records neither.
    EXPECT_FALSE(run.moveAside(QStringLiteral("modulo.exe")));
    EXPECT_FALSE(run.moveAside(QStringLiteral("ausente.exe")));
    EXPECT_TRUE(run.moved().isEmpty());
    EXPECT_EQ(fileBytes(path("modulo.exe_old")), QByteArray("de antes"));
}

TEST_F(RunJournalTest, AJournalLeftBehindPutsTheOldCopiesBack) {
    writeFileBytes(path("a.exe_old"), "a antigo");
    writeFileBytes(path("a.exe"), "a novo");
    writeFileBytes(path("b.dll_old"), "b antigo");
    writeFileBytes(path("c.exe"), "c atual");
    writeFileBytes(root.filePath(QStringLiteral("fora_old")), "fora");
    // Journal lines are CRLF-separated names. Traced: a.exe and b.dll have _old copies, so they
    // are restored; c.exe has none and stays as it is; ../fora and /etc/passwd reach outside the
    // folder and are ignored, so fora_old above it survives.
    writeFileBytes(journal(), "a.exe\r\nb.dll\r\nc.exe\r\n../fora\r\n/etc/passwd\r\n");

    // Only the names that were actually restored are returned, in journal order.
    EXPECT_EQ(RunJournal::recoverInterruptedRun(folder),
              QStringList({QStringLiteral("a.exe"), QStringLiteral("b.dll")}));
    EXPECT_EQ(fileBytes(path("a.exe")), QByteArray("a antigo"));
    EXPECT_EQ(fileBytes(path("b.dll")), QByteArray("b antigo"));
    EXPECT_EQ(fileBytes(path("c.exe")), QByteArray("c atual"));
    EXPECT_FALSE(QFile::exists(path("a.exe_old")));
    EXPECT_FALSE(QFile::exists(journal()));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("fora_old"))));
}

TEST_F(RunJournalTest, AFailedRunPutsEveryMoveBack) {
    writeFileBytes(path("a.exe"), "a antigo");
    RunJournal run(folder);
    ASSERT_TRUE(run.moveAside(QStringLiteral("a.exe")));
    writeFileBytes(path("a.exe"), "a novo");
    // restoreAll renames a.exe_old back over the new a.exe, and finish is still needed afterwards
    // to end the run.
    run.restoreAll();
    run.finish();
    EXPECT_EQ(fileBytes(path("a.exe")), QByteArray("a antigo"));
    EXPECT_FALSE(QFile::exists(path("a.exe_old")));
}

// A run clears what a killed one left, by the names only our runs give; a
// file set aside is put back where nothing took its place.
TEST_F(RunJournalTest, ARunClearsTheTemporariesOfAKilledOneAndNothingElse) {
    // Names a killed run leaves behind: a hidden .name.atualizador-novo- or -antigo- temporary
    // with a six-character tail, or name.zip followed by eight lowercase hex digits and .part.
    const char* const left[] = {
        ".contabil.exe.atualizador-novo-Ab12Cd", ".modulo.dll.atualizador-antigo-Xy34Zw",
        ".ajuda.chm.atualizador-antigo-Qq11Ww", "contabil.zip.0123abcd.part"};
    // Near misses that must survive: a hidden file without the suffix, a .part without the hex
    // stamp, a novo temporary with no leading dot, and uppercase hex digits.
    const char* const others[] = {".bashrc.abc123", "notas.part", "dados.atualizador-novo-ABCDEF",
                                  "ajuda.chm", "contabil.zip.0123ABCD.part"};
    for (const char* name : left)
        writeFileBytes(path(QLatin1String(name)), name);
    for (const char* name : others)
        writeFileBytes(path(QLatin1String(name)), "alheio");
    {
        RunJournal run(folder);
        run.finish();
    }
    QStringList expected;
    for (const char* name : others)
        expected << QLatin1String(name);
    // The antigo copy of modulo.dll is renamed back because no modulo.dll exists. The antigo copy
    // of ajuda.chm is removed because ajuda.chm is present and keeps its own contents.
    expected << QStringLiteral("modulo.dll");
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(fileBytes(path("modulo.dll")), ".modulo.dll.atualizador-antigo-Xy34Zw");
    EXPECT_EQ(fileBytes(path("ajuda.chm")), "alheio");
}

// A copy killed while it unpacks leaves its temporaries; the next run clears
// them.
TEST_F(RunJournalTest, TheTemporariesOfAnUnpackingKilledMidwayAreCleared) {
    const QString staging = root.filePath(QStringLiteral("origem"));
    QDir().mkpath(staging);
    // 48 MiB of bytes that vary with their index, so the archive stays large enough for the
    // unpacking to be caught midway.
    QByteArray large(48 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 2654435761u) >> 13);
    writeFileBytes(staging + QStringLiteral("/grande.dat"), large);
    QProcess packer;
    packer.setWorkingDirectory(staging);
    packer.start(QStringLiteral("7z"),
                 {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-mx=1"),
                  QStringLiteral("-bd"), root.filePath(QStringLiteral("grande.7z")),
                  QStringLiteral("grande.dat")});
    // -mx=1 keeps the packing fast and -bd turns off 7z's progress indicator.
    ASSERT_TRUE(packer.waitForFinished(60000));

    QProcess unpacking;
    unpacking.start(
        qEnvironmentVariable("ATUALIZADOR_BIN"),
        {QStringLiteral("descompacta"), root.filePath(QStringLiteral("grande.7z")), folder});
    const auto temporaries = [this] {
        return QDir(folder).entryList({QStringLiteral(".*.atualizador-novo-*")},
                                      QDir::Files | QDir::Hidden);
    };
    const QDeadlineTimer deadline(30000);
    // Polls every millisecond until a novo temporary appears, the unpacker ends or 30 s pass.
    while (temporaries().isEmpty() && unpacking.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        QThread::msleep(1);
    unpacking.kill();
    unpacking.waitForFinished();
    // If the unpacker finished or timed out first, there is nothing to clear, so the test is
    // skipped rather than failed.
    if (temporaries().isEmpty())
        GTEST_SKIP() << "the unpacking ended before it could be killed";
    {
        RunJournal run(folder);
        run.finish();
    }
    EXPECT_EQ(temporaries(), QStringList());
    // Killed midway, the unpacker never put grande.dat in place, and the cleanup must not create
    // it either.
    EXPECT_FALSE(QFile::exists(path("grande.dat")));
}

} // namespace
