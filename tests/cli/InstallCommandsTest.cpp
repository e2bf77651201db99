/*
 * Checks the descompacta subcommand, which unpacks a 7z archive into a folder, by running the tool
 * as a child process on archives made with the 7z program. Progress is written only when standard
 * error is a terminal. Failures give exit 1 and one Portuguese line on standard error naming the
 * file. A full disk is simulated inside a private mount namespace with a small tmpfs.
 */
#include "support/CliRunner.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::runAtualizador;

namespace {

// Packs the folder's contents with the 7z command in the given format. Running inside the folder
// and adding '.' keeps the paths relative, so origem/sub/leia.txt unpacks at destino/sub/leia.txt.
void pack(const QString& folder, const QString& archive, const QString& type) {
    QProcess packer;
    packer.setWorkingDirectory(folder);
    packer.start(QStringLiteral("7z"),
                 {QStringLiteral("a"), QStringLiteral("-t") + type, archive, QStringLiteral(".")});
    ASSERT_TRUE(packer.waitForFinished(60000));
}

// The progress line goes to a terminal only, on standard error: standard
// output stays empty even when the terminal shows the line.
TEST(InstallCommands, DescompactaShowsItsProgressOnATerminalOnly) {
    testing_support::TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("origem/sub")));
    QFile file(env.path(QStringLiteral("origem/sub/leia.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("conteúdo");
    file.close();
    // The archive is in 7z format despite its .zip name; the real.zip case in the next test is
    // refused for its content.
    pack(env.path(QStringLiteral("origem")), env.path(QStringLiteral("modulo.zip")),
         QStringLiteral("7z"));
    const QStringList arguments = {QStringLiteral("descompacta"),
                                   env.path(QStringLiteral("modulo.zip")),
                                   env.path(QStringLiteral("destino"))};

    // Without a terminal the run is silent on both streams.
    const auto quiet = runAtualizador(arguments);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_EQ(quiet.out + quiet.err, QString());
    QFile unpacked(env.path(QStringLiteral("destino/sub/leia.txt")));
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), "conteúdo");

    // On a terminal, the progress line is redrawn in place after a carriage return and reaches
    // 100%.
    const auto shown = testing_support::runAtualizadorOnTerminal(arguments);
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.out, QString());
    EXPECT_TRUE(shown.err.contains(u"\rDescompactando modulo.zip: 100%"))
        << shown.err.toStdString();
}

// Each reason in Portuguese, naming the file; nothing on standard output.
TEST(InstallCommands, DescompactaSaysWhyItCannotUnpack) {
    testing_support::TestEnvironment env;
    env.writeAnsiFile(env.path(QStringLiteral("texto.7z")), QStringLiteral("não é um arquivo"));
    // An empty file has its own reason, distinct from content in the wrong format.
    testing_support::writeFileBytes(env.path(QStringLiteral("vazio.7z")), {});
    QDir().mkpath(env.path(QStringLiteral("origem")));
    env.writeAnsiFile(env.path(QStringLiteral("origem/a.txt")), QStringLiteral("a"));
    // A genuine zip archive is refused as not 7z.
    pack(env.path(QStringLiteral("origem")), env.path(QStringLiteral("real.zip")),
         QStringLiteral("zip"));
    // A pipe is refused at once, not waited on.
    const QString pipe = env.path(QStringLiteral("fila.7z"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString unread = QStringLiteral(" não pôde ser lido como arquivo compactado 7z: ");

    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("texto.7z"),
         QStringLiteral("O arquivo %1") + unread + QStringLiteral("não está no formato 7z")},
        {QStringLiteral("real.zip"),
         QStringLiteral("O arquivo %1") + unread + QStringLiteral("não está no formato 7z")},
        {QStringLiteral("vazio.7z"),
         QStringLiteral("O arquivo %1") + unread + QStringLiteral("o arquivo está vazio")},
        {QStringLiteral("falta.7z"),
         QStringLiteral("Não foi possível abrir o arquivo %1: arquivo ou pasta não encontrado")},
        {QStringLiteral("fila.7z"),
         QStringLiteral("Não foi possível abrir o arquivo %1: não é um arquivo comum")},
        {QStringLiteral("origem"),
         QStringLiteral("Não foi possível abrir o arquivo %1: é uma pasta")},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString archive = env.path(name);
        const auto result = runAtualizador(
            {QStringLiteral("descompacta"), archive, env.path(QStringLiteral("destino"))});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, QString());
        EXPECT_EQ(result.err, message.arg(archive) + QLatin1Char('\n'));
    }
    // No failing case may create the destination folder.
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("destino"))));
}

// A full disk, on a small file system of the test's own: a tmpfs mounted in a
// mount namespace that ends with the command. The error says so, naming the
// folder, before anything is written, and the folder stays as it was.
TEST(InstallCommands, DescompactaSaysTheDiskIsFullAndKeepsTheFolder) {
    testing_support::TestEnvironment env;
    QProcess probe;
    // unshare -rm true checks that this user can make a user namespace with its own mounts;
    // otherwise the test is skipped rather than failed.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        GTEST_SKIP() << "this user cannot make a mount namespace (unshare -rm) for a small disk";
    QDir().mkpath(env.path(QStringLiteral("origem")));
    QDir().mkpath(env.path(QStringLiteral("destino")));
    // A 10-byte file and a 1 MiB (1 << 20 bytes) file; the larger one cannot fit in the 64 KB
    // tmpfs.
    for (const auto& [name, size] : {std::pair{"a.bin", 10}, std::pair{"grande.bin", 1 << 20}}) {
        QFile file(env.path(QStringLiteral("origem/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'n'));
    }
    QProcess packer;
    packer.setWorkingDirectory(env.path(QStringLiteral("origem")));
    packer.start(QStringLiteral("7z"),
                 {QStringLiteral("a"), QStringLiteral("-t7z"),
                  env.path(QStringLiteral("modulo.7z")), QStringLiteral(".")});
    ASSERT_TRUE(packer.waitForFinished(60000));

    const QString folder = env.path(QStringLiteral("destino"));
    QProcess run;
    // Inside the namespace, the shell mounts the tmpfs over destino, puts an old a.bin there and
    // runs the tool. It then prints the tool's exit code, the folder listing and a.bin. Exit 9
    // marks a failed mount; otherwise the script ends with cat's status, which the exitCode
    // assertion checks.
    run.start(QStringLiteral("unshare"),
              {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 9; "
                              "printf antigo >\"$1/a.bin\"; \"$2\" descompacta \"$3\" \"$1\"; "
                              "echo \"saida $?\"; ls -A \"$1\"; cat \"$1/a.bin\""),
               QStringLiteral("sh"), folder, qEnvironmentVariable("ATUALIZADOR_BIN"),
               env.path(QStringLiteral("modulo.7z"))});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    ASSERT_EQ(run.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(
        err.startsWith(QStringLiteral("Não há espaço para descompactar em %1: ").arg(folder)))
        << err.toStdString();
    // Exit 1, a.bin the only entry and still holding antigo: nothing from the archive was written,
    // not even the small file.
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardOutput()).endsWith(u"saida 1\na.bin\nantigo"));
}

} // namespace
