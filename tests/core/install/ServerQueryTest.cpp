#include "core/install/ServerQuery.h"

#include "core/support/Error.h"
#include "platform/AnsiCodePage.h"
#include "platform/WindowClassChannel.h"
#include "support/ChannelFolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using testing_support::AsAnotherUser;

namespace {

constexpr const char* kCaption = "Versão: 8.0.3.11 [*.zip]";

// The stand-in server program, on a channel folder of this test alone.
class VerificaServidor : public testing::Test {
protected:
    // Also called by hand between cases so that the next startServer meets no rival holder.
    // Killing an already finished QProcess has no further effect.
    void TearDown() override {
        m_server.kill();
        m_server.waitForFinished();
    }

    void startServer(const QStringList& options = {}) {
        m_server.start(QStringLiteral(VELT_STAND_IN_SERVER),
                       QStringList{QStringLiteral("--registro"), recordPath()} + options);
        // The server prints pronto only after it has claimed the class and is listening, so the
        // query never races its startup. On timeout its stderr is shown.
        ASSERT_TRUE(m_server.waitForReadyRead(30000)) << m_server.readAllStandardError().data();
        ASSERT_EQ(m_server.readLine().trimmed(), "pronto");
    }
    QString recordPath() const { return m_files.filePath(QStringLiteral("registro.bin")); }
    QByteArray record() const {
        QFile file(recordPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString socketPath() const {
        return platform::windowClassSocketPath(core::kServerWindowClass,
                                               platform::ChannelScope::Machine);
    }
    // The text of the Error the query raises; empty when it returns a count.
    static QString failure() {
        try {
            core::VerificaServidor(QString::fromUtf8(kCaption), 2000);
        } catch (const core::Error& error) {
            return error.message();
        }
        return {};
    }

    testing_support::ChannelFolder m_channels;
    QTemporaryDir m_files;
    QProcess m_server;
};

TEST_F(VerificaServidor, IsZeroWithoutAServer) {
    // With no server holding the class, the query reports 0 users and does not throw.
    EXPECT_EQ(core::VerificaServidor(QString::fromUtf8(kCaption)), 0);
}

TEST_F(VerificaServidor, SendsTheRecordAndReturnsTheConnectedUsers) {
    startServer({QStringLiteral("--usuarios"), QStringLiteral("7")});
    struct Case {
        QString caption;
        QByteArray version;
    };
    // Every case overwrites registro.bin, because the server opens it write-only for each request.
    const Case cases[] = {
        {QString::fromUtf8(kCaption), "8.0.3.11 [*.zip]"},
        {QStringLiteral("Versão"), ""},
        // From the 8th character (the blank), 20 characters, trimmed.
        {QStringLiteral("Versão: 123456789012345678901234"), "1234567890123456789"},
        {QStringLiteral("Versão:X123456789012345678901234"), "X1234567890123456789"},
        {QStringLiteral("Versão:   ação  "), platform::toAnsi(QStringLiteral("ação"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(core::VerificaServidor(c.caption), 7);
        QByteArray expected(114, '\0');
        expected[1] = 11;
        expected.replace(2, 11, "Atualizador");
        expected[32] = static_cast<char>(c.version.size());
        expected.replace(33, c.version.size(), c.version);
        EXPECT_EQ(record().toHex(' '), expected.toHex(' '));
    }
}

TEST_F(VerificaServidor, SaysWhenTheServerDoesNotAnswer) {
    startServer({QStringLiteral("--mudo")});
    try {
        // --mudo makes the server receive without replying, so the 300 ms limit runs out.
        core::VerificaServidor(QString::fromUtf8(kCaption), 300);
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_TRUE(error.message().contains(u"não respondeu")) << error.message().toStdString();
    }
}

TEST_F(VerificaServidor, ServerSocketIsOpenToEveryLocalUser) {
    // The family's server runs as a service under its own account: every
    // local user must be able to connect to its socket.
    startServer({QStringLiteral("--usuarios"), QStringLiteral("3")});
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Both the group and the other write bits must be set on the socket.
    EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), S_IWGRP | S_IWOTH);
}

TEST_F(VerificaServidor, ReachesAServerOfAnotherUser) {
    // Only root can act as another user here.
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    startServer({QStringLiteral("--usuarios"), QStringLiteral("3")});
    // The machine-wide folder is open to all, with the sticky bit.
    ASSERT_EQ(::chmod(QFile::encodeName(m_channels.path()).constData(), 01777), 0);
    AsAnotherUser other;
    // The count 3 shows that the query got through the shared folder as the other user.
    EXPECT_EQ(core::VerificaServidor(QString::fromUtf8(kCaption)), 3);
}

TEST_F(VerificaServidor, IsZeroOnceTheServerWasKilledAndANewOneTakesOver) {
    startServer({QStringLiteral("--usuarios"), QStringLiteral("4")});
    m_server.kill(); // kill -9: the socket and the lock file stay behind
    m_server.waitForFinished();
    ASSERT_TRUE(QFile::exists(socketPath()));
    // The socket left by the killed server has no listener, so it counts as no server and the
    // query returns 0 instead of an error.
    EXPECT_EQ(core::VerificaServidor(QString::fromUtf8(kCaption)), 0);

    // A new server must take over the stale class and answer with its own count.
    startServer({QStringLiteral("--usuarios"), QStringLiteral("5")});
    EXPECT_EQ(core::VerificaServidor(QString::fromUtf8(kCaption)), 5);
}

TEST_F(VerificaServidor, IsAnErrorWhenAServerSocketCannotBeAsked) {
    // Never 0 users while a server may be there: its module would be
    // replaced under the connected users.
    {
        SCOPED_TRACE("socket this user may not use");
        startServer({QStringLiteral("--usuarios"), QStringLiteral("2")});
        // Mode 0 on the socket denies the other user, and the query must fail instead of reporting
        // 0.
        ASSERT_EQ(::chmod(QFile::encodeName(socketPath()).constData(), 0), 0);
        AsAnotherUser other;
        const QString message = failure();
        EXPECT_TRUE(message.contains(u"não pôde ser consultado")) << message.toStdString();
        // Ends this server so that the next case can claim the class.
        TearDown();
    }
    {
        SCOPED_TRACE("server ending without an answer");
        // --encerra makes the server record the request and exit without replying.
        startServer({QStringLiteral("--encerra")});
        const QString message = failure();
        EXPECT_TRUE(message.contains(u"não pôde ser consultado")) << message.toStdString();
        TearDown();
    }
    {
        SCOPED_TRACE("folder others may change");
        startServer({QStringLiteral("--usuarios"), QStringLiteral("2")});
        // 0777 lacks the sticky bit that 01777 has when reaching another user's server. Any user
        // can then replace entries in the folder, so the query refuses it.
        ASSERT_EQ(::chmod(QFile::encodeName(m_channels.path()).constData(), 0777), 0);
        const QString message = failure();
        EXPECT_TRUE(message.contains(u"não é seguro")) << message.toStdString();
    }
}

TEST_F(VerificaServidor, OneOfServersStartedTogetherHoldsTheClass) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<QProcess>> servers;
        for (int i = 0; i < 4; ++i) {
            servers.push_back(std::make_unique<QProcess>());
            // Four servers, with counts 1 to 4, race for the class at once, in each of five
            // rounds.
            servers.back()->start(QStringLiteral(VELT_STAND_IN_SERVER),
                                  {QStringLiteral("--registro"), recordPath(),
                                   QStringLiteral("--usuarios"), QString::number(i + 1)});
        }
        int holders = 0;
        int holder = 0;
        for (int i = 0; i < 4; ++i) {
            // A loser ends at once with 1; the holder tells it listens.
            if (servers[i]->waitForReadyRead(30000)) {
                ++holders;
                holder = i + 1;
            } else {
                EXPECT_EQ(servers[i]->exitCode(), 1);
            }
        }
        // Exactly one claim may win. The count the query returns, i + 1, shows which server won.
        EXPECT_EQ(holders, 1);
        EXPECT_EQ(core::VerificaServidor(QString::fromUtf8(kCaption)), holder);
        for (auto& server : servers) {
            server->kill();
            server->waitForFinished();
        }
    }
}

} // namespace
