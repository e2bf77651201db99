#include "platform/FolderLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// The lock file is shared by every user of the folder: a run with a strict
// umask leaves one that the others can still lock.
TEST(FolderLock, ANewLockFileIsReadableByAllWhateverTheUmask) {
    QTemporaryDir folder;
    const QString lockFile = folder.filePath(QStringLiteral("pasta.lck"));
    const mode_t previous = ::umask(077);
    { const auto lock = platform::FolderLock::acquire(lockFile, std::chrono::seconds(1)); }
    ::umask(previous);
    EXPECT_EQ(modeOf(lockFile) & 0777, 0644u);
}

// Only a holder that keeps the lock past the wait is a time-out; a lock file
// that cannot be used is told apart, so that its user may go on without it.
TEST(FolderLock, TellsATimeOutFromALockFileThatCannotBeUsed) {
    QTemporaryDir folder;
    const QString lockFile = folder.filePath(QStringLiteral("pasta.lck"));
    bool timedOut = false;
    const auto holder = platform::FolderLock::acquire(lockFile, std::chrono::seconds(1));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(
        platform::FolderLock::acquire(lockFile, std::chrono::milliseconds(100), {}, &timedOut));
    EXPECT_TRUE(timedOut);

    const QString pipe = folder.filePath(QStringLiteral("cano.lck"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(
        platform::FolderLock::acquire(pipe, std::chrono::milliseconds(100), {}, &timedOut));
    EXPECT_FALSE(timedOut);
}

} // namespace
