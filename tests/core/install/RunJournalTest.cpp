#include "core/install/RunJournal.h"

#include "core/support/Error.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using core::RunJournal;
using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

class RunJournalTest : public testing::Test {
protected:
    RunJournalTest() { QDir().mkpath(folder); }

    QString path(const QString& name) const { return folder + name; }
    QString journal() const { return path(QLatin1String(RunJournal::kFileName)); }

    // The folder of the executables, inside a folder of the test's own.
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("exe/"));
};

TEST_F(RunJournalTest, OneRunAtATimeAndTheJournalGoesWithTheRun) {
    {
        RunJournal run(folder);
        EXPECT_THROW(RunJournal second(folder), core::Error);
        // A live run's journal is not an interrupted one.
        writeFileBytes(path("modulo.exe"), "novo");
        EXPECT_TRUE(run.moveAside(QStringLiteral("modulo.exe")));
        EXPECT_TRUE(RunJournal::recoverInterruptedRun(folder).isEmpty());
        EXPECT_TRUE(QFile::exists(path("modulo.exe_old")));
        run.finish();
    }
    EXPECT_FALSE(QFile::exists(journal()));
    RunJournal next(folder);
}

TEST_F(RunJournalTest, AMoveNeverReplacesAnEarlierCopy) {
    writeFileBytes(path("modulo.exe"), "instalado");
    writeFileBytes(path("modulo.exe_old"), "de antes");
    RunJournal run(folder);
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
    writeFileBytes(journal(), "a.exe\r\nb.dll\r\nc.exe\r\n../fora\r\n/etc/passwd\r\n");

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
    run.restoreAll();
    run.finish();
    EXPECT_EQ(fileBytes(path("a.exe")), QByteArray("a antigo"));
    EXPECT_FALSE(QFile::exists(path("a.exe_old")));
}

} // namespace
