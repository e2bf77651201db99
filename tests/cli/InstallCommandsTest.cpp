#include "support/CliRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::runAtualizador;

namespace {

TEST(InstallCommands, DescompactaUnpacksWithAProgressLine) {
    testing_support::TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("origem/sub")));
    QFile file(env.path(QStringLiteral("origem/sub/leia.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("conteúdo");
    file.close();
    QProcess packer;
    packer.setWorkingDirectory(env.path(QStringLiteral("origem")));
    packer.start(QStringLiteral("7z"),
                 {QStringLiteral("a"), QStringLiteral("-t7z"),
                  env.path(QStringLiteral("modulo.zip")), QStringLiteral(".")});
    ASSERT_TRUE(packer.waitForFinished(60000));

    const auto result =
        runAtualizador({QStringLiteral("descompacta"), env.path(QStringLiteral("modulo.zip")),
                        env.path(QStringLiteral("destino"))});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.endsWith(u"Descompactando modulo.zip: 100%\n"))
        << result.out.toStdString();
    QFile unpacked(env.path(QStringLiteral("destino/sub/leia.txt")));
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), "conteúdo");
}

TEST(InstallCommands, DescompactaExitsWithTheErrorWhenItCannotUnpack) {
    testing_support::TestEnvironment env;
    env.writeAnsiFile(env.path(QStringLiteral("texto.7z")), QStringLiteral("não é um arquivo"));
    const auto damaged =
        runAtualizador({QStringLiteral("descompacta"), env.path(QStringLiteral("texto.7z")),
                        env.path(QStringLiteral("destino"))});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.err.contains(u"não pôde ser lido como arquivo compactado 7z"))
        << damaged.err.toStdString();
    const auto missing =
        runAtualizador({QStringLiteral("descompacta"), env.path(QStringLiteral("falta.7z")),
                        env.path(QStringLiteral("destino"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(u"Não foi possível abrir o arquivo"));
    // A pipe is refused at once, not waited on.
    const QString pipe = env.path(QStringLiteral("fila.7z"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto piped =
        runAtualizador({QStringLiteral("descompacta"), pipe, env.path(QStringLiteral("destino"))});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(
        piped.err.trimmed(),
        QStringLiteral("Não foi possível abrir o arquivo %1: não é um arquivo comum").arg(pipe));
}

// A full disk, on a small file system of the test's own: a tmpfs mounted in a
// mount namespace that ends with the command. The error says so, naming the
// file, and the file already replaced in the folder is put back.
TEST(InstallCommands, DescompactaSaysTheDiskIsFullAndKeepsTheFolder) {
    testing_support::TestEnvironment env;
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        GTEST_SKIP() << "this user cannot make a mount namespace (unshare -rm) for a small disk";
    QDir().mkpath(env.path(QStringLiteral("origem")));
    QDir().mkpath(env.path(QStringLiteral("destino")));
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
    EXPECT_EQ(err.trimmed(), QStringLiteral("Espaço insuficiente em disco ao gravar o arquivo "
                                            "%1/grande.bin")
                                 .arg(folder));
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardOutput()).endsWith(u"saida 1\na.bin\nantigo"));
}

} // namespace
