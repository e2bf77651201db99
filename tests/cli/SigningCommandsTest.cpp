/*
 * Tests the "chave-nova" command of the binary named by ATUALIZADOR_BIN, which writes a secret and
 * public key pair that minisign can use. The tool runs either through runAtualizador or, where the
 * presence of a terminal matters, through startDetached in a session of its own. The key password
 * comes from ATUALIZADOR_SENHA_CHAVE, from prompts on a pseudo-terminal, or is left out with
 * --sem-senha. Each resulting pair is proved by signing and verifying with minisign in
 * expectMinisignSignsWith. Each test writes its keys into its own temporary folder.
 */
#include "support/CliRunner.h"
#include "support/MinisignProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::runAtualizador;
using testing_support::runMinisign;

namespace {

const QString kPasswordVariable = QStringLiteral("ATUALIZADOR_SENHA_CHAVE");

// Starts from this process's environment but always removes the variable first, so an inherited
// value cannot reach the tool. An empty password leaves it unset, which is the case where the tool
// must ask on a terminal or refuse.
QProcessEnvironment environmentWith(const QString& password) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(kPasswordVariable);
    if (!password.isEmpty())
        environment.insert(kPasswordVariable, password);
    return environment;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so comparisons fail instead of the
    // helper aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned modeOf(const QString& path) {
    struct stat status {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so 0600 matches
    // only an owner read-write file. A failed stat gives 0, which never equals 0600.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The tool in a session of its own: without a terminal, or (terminal set)
// with that one as its controlling terminal, as when a person runs it.
void startDetached(QProcess& process, const QStringList& arguments,
                   const QProcessEnvironment& environment, const QByteArray& terminal = {}) {
    process.setProcessEnvironment(environment);
    // Runs in the child between fork and exec. setsid drops any inherited controlling terminal,
    // and opening the slave by name then attaches it. Closing the descriptor at once leaves that
    // attachment in place.
    process.setChildProcessModifier([terminal] {
        ::setsid();
        if (!terminal.isEmpty())
            ::close(::open(terminal.constData(), O_RDWR));
    });
    process.start(qEnvironmentVariable("ATUALIZADOR_BIN"), arguments);
}

class SigningCommandsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Signs a file with minisign under the secret key and checks the
    // signature with minisign under the public key.
    void expectMinisignSignsWith(const QByteArray& password) {
        QFile data(path(QStringLiteral("dados.exe")));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write("publicado");
        data.close();
        // minisign reads the password from standard input as a typed line. For an unprotected key
        // nothing is piped at all.
        const auto signedFile = runMinisign({QStringLiteral("-S"), QStringLiteral("-s"), secret,
                                             QStringLiteral("-m"), data.fileName()},
                                            password.isEmpty() ? QByteArray() : password + '\n');
        ASSERT_EQ(signedFile.exitCode, 0) << signedFile.err.toStdString();
        // Verifying with the public key proves that the two files belong to one pair.
        const auto checked =
            runMinisign({QStringLiteral("-Vm"), data.fileName(), QStringLiteral("-p"), publicKey});
        EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    }

    // dir must be declared before secret and publicKey, since members initialise in declaration
    // order and those two call dir.filePath.
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("velt.key"));
    const QString publicKey = dir.filePath(QStringLiteral("velt.pub"));
};

TEST_F(SigningCommandsTest, WritesAPairMinisignSignsWith) {
    const auto made = runAtualizador({QStringLiteral("chave-nova"), secret, publicKey},
                                     environmentWith(QStringLiteral("senha do ambiente")));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(modeOf(secret), 0600u);
    // The second line of a minisign public key file holds the key itself. The tool must print that
    // same text after "ChavePublica=".
    const QByteArray line = contentsOf(publicKey).split('\n').value(1);
    EXPECT_TRUE(made.out.contains(QStringLiteral("ChavePublica=") + QString::fromLatin1(line)))
        << made.out.toStdString();
    expectMinisignSignsWith("senha do ambiente");

    // --substituir lets the existing pair be overwritten. --sem-senha, with the variable removed,
    // writes a key that has no password.
    const auto unprotected =
        runAtualizador({QStringLiteral("chave-nova"), secret, publicKey,
                        QStringLiteral("--sem-senha"), QStringLiteral("--substituir")},
                       environmentWith({}));
    ASSERT_EQ(unprotected.exitCode, 0) << unprotected.err.toStdString();
    // A new pair must carry a different public key from the first one.
    EXPECT_NE(contentsOf(publicKey).split('\n').value(1), line);
    expectMinisignSignsWith({});
}

TEST_F(SigningCommandsTest, AsksThePasswordTwiceOnTheTerminalWithoutShowingIt) {
    int terminal = -1;
    int device = -1;
    char name[256] = {};
    // The master side (terminal) is what the test reads and types on. The slave's path (name)
    // becomes the tool's controlling terminal.
    ASSERT_EQ(::openpty(&terminal, &device, name, nullptr, nullptr), 0);
    QProcess process;
    startDetached(process, {QStringLiteral("chave-nova"), secret, publicKey}, environmentWith({}),
                  name);
    ASSERT_TRUE(process.waitForStarted());

    // Each answer is typed once its question shows, as a person would.
    QByteArray shown;
    const auto answer = [&](const QByteArray& question, const QByteArray& typed) {
        // Accumulates everything the tool prints until the text ends with the expected prompt. The
        // test fails if nothing arrives within 60 seconds or a read returns end or error.
        while (!shown.endsWith(question)) {
            pollfd ready{terminal, POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 60000), 1) << shown.toStdString();
            char buffer[256];
            const ssize_t count = ::read(terminal, buffer, sizeof buffer);
            ASSERT_GT(count, 0);
            shown.append(buffer, count);
        }
        ASSERT_EQ(::write(terminal, typed.constData(), typed.size()), typed.size());
    };
    answer("Senha da chave secreta: ", "digitada\n");
    // The second prompt asks for confirmation, so the same text is typed twice.
    answer("Repita a senha: ", "digitada\n");
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    ::close(device);
    ::close(terminal);
    // With echo off, the typed password never comes back on the master side.
    EXPECT_FALSE(shown.contains("digitada"));
    expectMinisignSignsWith("digitada");
}

TEST_F(SigningCommandsTest, RefusesBeforeAskingAnything) {
    // A pre-existing public key that no refusal may touch; it is checked after the loop.
    QFile old(publicKey);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\n");
    old.close();

    struct Case {
        const char* what;
        QStringList arguments;
        QString error;
    };
    // In the first case the public file exists and --substituir is absent, so the run is refused
    // even though --sem-senha means no prompt is needed. In the second case a new public path
    // passes that check, but the run has no terminal and no variable.
    const Case cases[] = {
        {"an existing file",
         {secret, publicKey, QStringLiteral("--sem-senha")},
         QStringLiteral("O arquivo %1 já existe: nada foi gravado.\n").arg(publicKey)},
        {"no terminal, no variable",
         {secret, path(QStringLiteral("new.pub"))},
         QStringLiteral("Não há terminal para pedir a senha da chave: defina "
                        "ATUALIZADOR_SENHA_CHAVE ou use --sem-senha.\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess process;
        startDetached(process, QStringList{QStringLiteral("chave-nova")} + c.arguments,
                      environmentWith({}));
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), c.error);
        // The secret key is never created, so each refusal comes before anything is written.
        EXPECT_FALSE(QFile::exists(secret));
    }
    EXPECT_EQ(contentsOf(publicKey), "old\n");
}

} // namespace
