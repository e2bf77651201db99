#include "support/CliRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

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
}

} // namespace
