#include "core/install/ServerQuery.h"

#include "core/support/Error.h"
#include "platform/AnsiCodePage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The stand-in server program, on a window-class channel of this test alone:
// the channel's socket lives in the temporary folder, which is ours.
class VerificaServidor : public testing::Test {
protected:
    void SetUp() override {
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_sockets.path()));
    }
    void TearDown() override {
        m_server.kill();
        m_server.waitForFinished();
        qputenv("TMPDIR", m_previousTemp);
    }

    void startServer(const QStringList& options) {
        m_server.start(QStringLiteral(VELT_STAND_IN_SERVER),
                       QStringList{QStringLiteral("--registro"), recordPath()} + options);
        ASSERT_TRUE(m_server.waitForReadyRead(30000));
        ASSERT_EQ(m_server.readLine().trimmed(), "pronto");
    }
    QString recordPath() const { return m_files.filePath(QStringLiteral("registro.bin")); }
    QByteArray record() const {
        QFile file(recordPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_sockets;
    QTemporaryDir m_files;
    QByteArray m_previousTemp;
    QProcess m_server;
};

TEST_F(VerificaServidor, IsZeroWithoutAServer) {
    EXPECT_EQ(core::VerificaServidor(QStringLiteral("Versão: 8.0.3.11 [*.zip]")), 0);
}

TEST_F(VerificaServidor, SendsTheRecordAndReturnsTheConnectedUsers) {
    startServer({QStringLiteral("--usuarios"), QStringLiteral("7")});
    struct Case {
        QString caption;
        QByteArray version;
    };
    const Case cases[] = {
        {QStringLiteral("Versão: 8.0.3.11 [*.zip]"), "8.0.3.11 [*.zip]"},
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
        core::VerificaServidor(QStringLiteral("Versão: 8.0.3.11 [*.zip]"), 300);
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_TRUE(error.message().contains(u"não respondeu")) << error.message().toStdString();
    }
}

} // namespace
