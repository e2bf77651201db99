/*
 * Checks the Unix-socket channel behind WindowClassServer. privateFolder accepts or creates a
 * folder that only the current user may use. A server must claim a class name before it may
 * listen, and claim and sendToWindowClass throw UnsafeChannel when the folder, the lock file or
 * the folder's owner is not acceptable. Sockets live at windowClassSocketPath for a name and a
 * scope, with a .lock path beside them. The holder of a claim replaces a socket left behind and
 * removes its own when it is destroyed, which frees the name. Each test works in a ChannelFolder.
 */
#include "platform/WindowClassChannel.h"

#include "support/ChannelFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::ChannelScope;
using platform::WindowClassServer;

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// lstat makes a link report its own mode rather than its target's, and a path that cannot be read
// gives 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Returns true only when privateFolder throws UnsafeChannel naming the very path that was asked
// for. A normal return, or another path in the exception, counts as not refused.
bool refused(const QString& path) {
    try {
        platform::privateFolder(path);
    } catch (const platform::UnsafeChannel& unsafe) {
        return unsafe.path == path;
    }
    return false;
}

// Binds a socket at path and closes it: the file stays and nobody listens,
// as a program that was killed leaves it.
void leaveSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the length one short of sun_path keep the last byte zero, so a path
    // that is too long is cut rather than left without its terminator.
    std::strncpy(address.sun_path, native(path).constData(), sizeof address.sun_path - 1);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
}

// Every server here answers any request with empty bytes, since only claiming and listening are
// under test.
WindowClassServer* server(ChannelScope scope = ChannelScope::User) {
    return new WindowClassServer(QStringLiteral("Classe"), scope,
                                 [](const QByteArray&) { return QByteArray(); });
}

// The servers' socket notifiers want an application object.
class WindowClassServerTest : public testing::Test {
protected:
    // One QCoreApplication serves the whole suite. argc and argv are static because the
    // application keeps references to them for as long as it lives.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "platform_window_class_test";
        static char* argv[] = {name, nullptr};
        s_application = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_application.reset(); }

    static inline std::unique_ptr<QCoreApplication> s_application;
};

TEST(PrivateFolder, IsMadeForTheUserAloneAndRefusedOtherwise) {
    QTemporaryDir root;
    const QString made = root.filePath(QStringLiteral("nova"));
    // A missing folder is made with mode 0700 and returned as given, and asking again for the same
    // folder accepts it unchanged.
    EXPECT_EQ(platform::privateFolder(made), made);
    EXPECT_EQ(modeOf(made) & 07777, 0700u);
    EXPECT_EQ(platform::privateFolder(made), made);

    const QString open = root.filePath(QStringLiteral("aberta"));
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(native(open).constData(), 0777);
    EXPECT_TRUE(refused(open));
    ::chmod(native(open).constData(), 0750);
    // It is not only world-writable modes that are refused: 0750, which lets the group read and
    // enter, fails as well, while 0700 passes.
    EXPECT_TRUE(refused(open));

    const QString link = root.filePath(QStringLiteral("atalho"));
    ASSERT_TRUE(QFile::link(made, link));
    // A link to an accepted folder is refused, so the check judges the link itself and does not
    // follow it.
    EXPECT_TRUE(refused(link));

    const QString file = root.filePath(QStringLiteral("arquivo"));
    QFile(file).open(QIODevice::WriteOnly);
    // A plain file at the path is refused too.
    EXPECT_TRUE(refused(file));
}

TEST(PrivateFolder, OneOfAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    QTemporaryDir root;
    const QString planted = root.filePath(QStringLiteral("plantada"));
    ASSERT_TRUE(QDir().mkdir(planted));
    ::chmod(native(planted).constData(), 0700);
    // The folder has the accepted mode 0700 but belongs to uid 65534, so ownership is checked
    // apart from the mode.
    ASSERT_EQ(::chown(native(planted).constData(), 65534, 65534), 0);
    EXPECT_TRUE(refused(planted));
}

TEST_F(WindowClassServerTest, OneHolderAtATimeAndTheNameIsTakenOverWhenItEnds) {
    testing_support::ChannelFolder channels;
    std::unique_ptr<WindowClassServer> first(server());
    std::unique_ptr<WindowClassServer> second(server());
    // Claiming takes the name, and listening is a separate step that only the claimant may take.
    ASSERT_TRUE(first->claim());
    ASSERT_TRUE(first->listen());
    EXPECT_FALSE(second->claim());
    // A copy that did not claim never listens, so it cannot replace the
    // holder's socket nor remove it when it ends.
    EXPECT_FALSE(second->listen());
    const QString socket =
        platform::windowClassSocketPath(QStringLiteral("Classe"), ChannelScope::User);
    struct stat before {};
    ASSERT_EQ(::lstat(native(socket).constData(), &before), 0);
    second.reset();
    struct stat after {};
    ASSERT_EQ(::lstat(native(socket).constData(), &after), 0);
    // The inode is the same before and after the second server is destroyed: it neither rebound
    // nor unlinked the holder's socket.
    EXPECT_EQ(after.st_ino, before.st_ino);

    first.reset();
    // Destroying the holder removes its socket and frees the claim, so a third server can take the
    // name.
    EXPECT_FALSE(QFile::exists(socket));
    std::unique_ptr<WindowClassServer> third(server());
    EXPECT_TRUE(third->claim());
}

TEST_F(WindowClassServerTest, TheHolderReplacesASocketLeftInTheFolder) {
    testing_support::ChannelFolder channels;
    const QString socket =
        platform::windowClassSocketPath(QStringLiteral("Classe"), ChannelScope::User);
    // The socket file stays behind with no listener, as after a crash, and must not block the next
    // holder.
    leaveSocket(socket);
    if (geteuid() == 0) {
        // Left by another user: the holder of the claim replaces it all the same.
        ASSERT_EQ(::lchown(native(socket).constData(), 65534, 65534), 0);
    }

    std::unique_ptr<WindowClassServer> holder(server());
    ASSERT_TRUE(holder->claim());
    EXPECT_TRUE(holder->listen());
    struct stat info {};
    ASSERT_EQ(::lstat(native(socket).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The socket now belongs to this process's user, so the one left behind was removed and bound
    // anew, not reused.
    EXPECT_EQ(info.st_uid, geteuid());
}

TEST_F(WindowClassServerTest, AStrangeLockFileIsRefusedWithoutWaiting) {
    testing_support::ChannelFolder channels;
    const QString lock =
        platform::windowClassSocketPath(QStringLiteral("Classe"), ChannelScope::User) +
        QStringLiteral(".lock");
    // A FIFO where the lock file goes would make an open for reading wait for a writer, so claim
    // must throw at once instead.
    ASSERT_EQ(::mkfifo(native(lock).constData(), 0600), 0);
    std::unique_ptr<WindowClassServer> holder(server());
    EXPECT_THROW(holder->claim(), platform::UnsafeChannel);
}

TEST_F(WindowClassServerTest, MachineFolderOpenToOthersNeedsTheStickyBit) {
    testing_support::ChannelFolder channels;
    ::chmod(native(channels.path()).constData(), 0777);
    std::unique_ptr<WindowClassServer> holder(server(ChannelScope::Machine));
    // In the machine scope, a folder open to all is refused without the sticky bit, which
    // otherwise lets users delete one another's sockets. The client refuses it as well.
    EXPECT_THROW(holder->claim(), platform::UnsafeChannel);
    EXPECT_THROW(platform::sendToWindowClass(QStringLiteral("Classe"), ChannelScope::Machine,
                                             QByteArray(), 1000),
                 platform::UnsafeChannel);

    ::chmod(native(channels.path()).constData(), 01777);
    // With 01777 the same server, created before the change, now claims and listens.
    EXPECT_TRUE(holder->claim());
    EXPECT_TRUE(holder->listen());
}

// Whoever owns the machine-wide folder may put a socket of his own in it and
// answer in the server's place: a third user's folder is used by nobody.
TEST_F(WindowClassServerTest, AMachineFolderOfAnotherUserIsRefusedByServerAndClient) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    testing_support::ChannelFolder channels;
    ::chmod(native(channels.path()).constData(), 01777);
    // The folder is sticky and open to all but owned by uid 65534, not by the user running the
    // test, so both server and client refuse it.
    ASSERT_EQ(::chown(native(channels.path()).constData(), 65534, 65534), 0);
    std::unique_ptr<WindowClassServer> holder(server(ChannelScope::Machine));
    EXPECT_THROW(holder->claim(), platform::UnsafeChannel);
    EXPECT_THROW(platform::sendToWindowClass(QStringLiteral("Classe"), ChannelScope::Machine,
                                             QByteArray(), 1000),
                 platform::UnsafeChannel);
}

TEST_F(WindowClassServerTest, UserChannelsRefuseAFolderOthersMayWrite) {
    testing_support::ChannelFolder channels;
    ::chmod(native(channels.path()).constData(), 01777);
    std::unique_ptr<WindowClassServer> holder(server());
    // The user scope refuses 01777 even though the machine scope accepts it: no one but the user
    // may write a user's folder.
    EXPECT_THROW(holder->claim(), platform::UnsafeChannel);
}

} // namespace
