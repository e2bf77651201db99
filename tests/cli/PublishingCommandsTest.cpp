/*
 * Drives the tool's publicar command from start to end. The fixture makes a signing key with
 * chave-nova and an origin folder holding an executable and a DLL. Each test then publishes that
 * folder into a server folder and checks the per-file lines printed, the minisign signature on the
 * manifest, the publication's sequence number, and what is left after a refused or killed run. The
 * key's password reaches the tool only through the ATUALIZADOR_SENHA_CHAVE variable, which
 * environmentWith adds to a copy of the system environment.
 */
#include "support/CliRunner.h"
#include "support/FileContents.h"
#include "support/MinisignProgram.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::fileBytes;
using testing_support::runAtualizador;
using testing_support::runMinisign;
using testing_support::writeFileBytes;

namespace {

const QString kPasswordVariable = QStringLiteral("ATUALIZADOR_SENHA_CHAVE");
const QString kPassword = QStringLiteral("senha do publicador");

QProcessEnvironment environmentWith(const QString& password) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPasswordVariable, password);
    return environment;
}

class PublicarCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const QString fixtures =
            qEnvironmentVariable("VELT_SOURCE_DIR") + QStringLiteral("/tests/fixtures/probe/");
        writeFileBytes(origin + QStringLiteral("/contabil.exe"),
                       fileBytes(fixtures + QStringLiteral("modulo32.exe")));
        writeFileBytes(origin + QStringLiteral("/7z.dll"),
                       fileBytes(fixtures + QStringLiteral("modulo64.dll")));
        // The server folder is created here but velt8zip inside it is not, so the first
        // publication has to create the destination.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("servidor"))));
        makeKey(true);
    }

    // A key protected by kPassword, or (the runs then quicker) by none.
    void makeKey(bool withPassword) {
        // --substituir overwrites any key files already there, so makeKey can be called again
        // after SetUp; the password variable is passed even with --sem-senha.
        QStringList chaveNova{QStringLiteral("chave-nova"), secret, publicKey,
                              QStringLiteral("--substituir")};
        if (!withPassword)
            chaveNova.append(QStringLiteral("--sem-senha"));
        const auto made = runAtualizador(chaveNova, environmentWith(kPassword));
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }

    // Every run publishes the same origin with the same key and a validity of 7.
    QStringList arguments() const {
        return {QStringLiteral("publicar"), origin, destination,
                QStringLiteral("--chave"),  secret, QStringLiteral("--validade"),
                QStringLiteral("7")};
    }

    // dir is declared first so it is constructed before the members below, whose initialisers call
    // dir.filePath.
    QTemporaryDir dir;
    const QString origin = dir.filePath(QStringLiteral("origem"));
    const QString destination = dir.filePath(QStringLiteral("servidor/velt8zip"));
    const QString manifest = destination + QStringLiteral("/versao.manifesto");
    const QString secret = dir.filePath(QStringLiteral("velt.key"));
    const QString publicKey = dir.filePath(QStringLiteral("velt.pub"));
};

TEST_F(PublicarCommand, PublishesASignedFolderOneLinePerFile) {
    const auto first = runAtualizador(arguments(), environmentWith(kPassword));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The DLL is written as it is while the executable is packed into a .zip; only the first six
    // lines are compared.
    EXPECT_EQ(first.out.section(u'\n', 0, 5),
              QStringLiteral("gravado    7z.dll\n"
                             "compactado contabil.zip\n"
                             "compactado versao.zip\n"
                             "gravado    publicacao.origens\n"
                             "gravado    versao.manifesto\n"
                             "gravado    versao.manifesto.minisig"));
    // -Vm checks the manifest against its .minisig file with the public key that chave-nova wrote.
    const auto checked =
        runMinisign({QStringLiteral("-Vm"), manifest, QStringLiteral("-p"), publicKey});
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();

    // Publishing the unchanged origin again keeps contabil.zip and raises the manifest's SEQUENCIA
    // to 2.
    const auto second = runAtualizador(arguments(), environmentWith(kPassword));
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("mantido    contabil.zip\n")))
        << second.out.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("Publicação 2 em ")))
        << second.out.toStdString();
    EXPECT_TRUE(fileBytes(manifest).contains("SEQUENCIA 2\r\n"));
}

TEST_F(PublicarCommand, WrongPasswordPublishesNothing) {
    const auto refused = runAtualizador(arguments(), environmentWith(QStringLiteral("outra")));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("senha"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QDir::toNativeSeparators(secret)))
        << refused.err.toStdString();
    // A wrong password leaves not even the destination folder behind.
    EXPECT_FALSE(QFileInfo::exists(destination));
}

// Killed in the middle (once a first file is written, while a large module
// is packed), the tool leaves the current publication as it was, and the
// next run cleans up after it.
TEST_F(PublicarCommand, KilledPublicationLeavesTheCurrentOne) {
    // A first complete publication gives the manifest that must still be there after the kill.
    makeKey(false);
    ASSERT_EQ(runAtualizador(arguments(), environmentWith(kPassword)).exitCode, 0);
    const QByteArray before = fileBytes(manifest);
    // 64 MiB of random bytes from a fixed seed do not compress, so packing them keeps the tool
    // busy long enough to be killed.
    QByteArray large(64 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
    writeFileBytes(origin + QStringLiteral("/grande.chm"), large);

    QProcess tool;
    tool.setProcessEnvironment(environmentWith(kPassword));
    tool.start(qEnvironmentVariable("ATUALIZADOR_BIN"), arguments());
    // The first line of output means a file has been written; the kill then lands while later
    // files, the large one among them, are still being handled.
    ASSERT_TRUE(tool.waitForReadyRead(60000));
    tool.kill();
    tool.waitForFinished();
    EXPECT_EQ(fileBytes(manifest), before);
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/contabil.zip")));

    ASSERT_TRUE(QFile::remove(origin + QStringLiteral("/grande.chm")));
    const auto next = runAtualizador(arguments(), environmentWith(kPassword));
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(fileBytes(manifest).contains("SEQUENCIA 2\r\n"));
    // Only the lock file and the destination remain in the server folder, so the next run removed
    // whatever the killed run had left.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("servidor")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".velt8zip.trava"), QStringLiteral("velt8zip")}));
}

} // namespace
