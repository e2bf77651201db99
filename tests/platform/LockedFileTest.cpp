#include "platform/LockedFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// A new file is made only where nothing is, a link included; every user may
// read it whatever the umask, and it stays locked while its holder lives.
TEST(LockedFile, ANewFileIsMadeOnlyWhereNothingIsAndReadableByAll) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("marca"));
    const QString link = folder.filePath(QStringLiteral("atalho"));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("alvo")), link));
    EXPECT_EQ(platform::LockedFile::createNew(link), nullptr);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("alvo"))));

    const mode_t previous = ::umask(077);
    auto held = platform::LockedFile::createNew(path);
    ::umask(previous);
    ASSERT_TRUE(held);
    EXPECT_EQ(modeOf(path) & 0777, 0644u);
    EXPECT_EQ(platform::LockedFile::createNew(path), nullptr);
    EXPECT_EQ(platform::LockedFile::tryLock(path, false), nullptr);
    held.reset();
    EXPECT_TRUE(platform::LockedFile::tryLock(path, false));
}

// Another user's file that this one may only read is still locked, and
// read, whole or only its start; nothing can be added to it.
TEST(LockedFile, AFileThisUserMayOnlyReadIsLockedAndRead) {
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) |
                                                         QFile::ReadGroup | QFile::ExeGroup |
                                                         QFile::ReadOther | QFile::ExeOther));
    const QString path = folder.filePath(QStringLiteral("marca"));
    {
        auto made = platform::LockedFile::createNew(path);
        ASSERT_TRUE(made);
        ASSERT_TRUE(made->append("início\r\n"));
    }
    const bool superuser = ::geteuid() == 0;
    if (superuser)
        ASSERT_EQ(::seteuid(65534), 0);
    else
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    auto read = platform::LockedFile::tryLock(path, false);
    const bool appended = read && read->append("mais");
    const QByteArray content = read ? read->readAll() : QByteArray();
    const QByteArray start = read ? read->readStart(2) : QByteArray();
    read.reset();
    if (superuser)
        ASSERT_EQ(::seteuid(0), 0);

    EXPECT_EQ(content, QByteArray("início\r\n"));
    EXPECT_EQ(start, QByteArray("in"));
    EXPECT_FALSE(appended);
}

} // namespace
