// atualizador verificar against the demonstration download server: the
// module list of the check, the unattended run with its history and exit
// status, and a run killed in the middle.

#include "core/discovery/VersionProbing.h"
#include "core/install/RunJournal.h"
#include "support/ChannelFolder.h"
#include "support/CliRunner.h"
#include "support/DemoDownloadServer.h"
#include "support/DemoManifests.h"
#include "support/FileContents.h"
#include "support/PrivateUserFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing_support::fileBytes;
using testing_support::runAtualizador;
using namespace testing_support::demo_modules;

namespace {

class UpdateCommand : public testing::Test {
protected:
    UpdateCommand()
        : server(testing_support::demoManifest(kContabil + kTesouraria + kPatrimonio + kInstalador,
                                               true))
        , programFolder(server.createInstallation(root.filePath(QStringLiteral("instalacao")))) {
        // Our own program, with a version, stands in for the updater's file.
        QFile::copy(qEnvironmentVariable("ATUALIZADOR_BIN"), programFolder + "download");
    }

    testing_support::CliResult verificar(bool automatico) const {
        QStringList arguments = {QStringLiteral("verificar"), QStringLiteral("--pasta-programa"),
                                 programFolder};
        if (automatico)
            arguments << QStringLiteral("--automatico");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        return runAtualizador(arguments, environment);
    }
    QString versionOf(const char* name) const {
        return core::VersaoArquivo(programFolder + QLatin1String(name));
    }

    testing_support::PrivateUserFolders userFolders;
    testing_support::ChannelFolder channels;
    QTemporaryDir root;
    testing_support::DemoDownloadServer server;
    QString programFolder;
};

TEST_F(UpdateCommand, TheCheckAlonePrintsTheModuleListAndChangesNoModule) {
    const QByteArray contabil = fileBytes(programFolder + "contabil.exe");
    const auto result = verificar(false);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out.toStdString(),
              std::string("contabil.exe\t8.4.12.3\t8.4.12.2\t4,88Kb\t02/06/2025\tS\n"
                          "patrimonio.exe\t8.2.5.4\t\t4,88Kb\t02/06/2025\tS\n"
                          "instala_tabdef.exe\t30/05/2025 07:50\t\t0,12Kb\t"
                          "02/06/2025\tS\n"
                          "tesouraria.exe\t8.3.20.1\t8.3.20.1\t4,88Kb\t"
                          "02/06/2025\tN\n"));
    EXPECT_EQ(fileBytes(programFolder + "contabil.exe"), contabil);
}

TEST_F(UpdateCommand, TheUnattendedRunPrintsItsHistoryAndExitsByItsOutcome) {
    QFile::remove(server.publishedFolder() + "patrimonio.zip");
    const auto failed = verificar(true);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_THAT(failed.out.toStdString(), StartsWith(std::string(81, '-') + "\n"));
    EXPECT_THAT(failed.out.toStdString(), HasSubstr("\nBaixando: contabil.exe\n"));
    EXPECT_THAT(failed.out.toStdString(), HasSubstr("patrimonio.zip"));
    EXPECT_THAT(failed.out.toStdString(), HasSubstr("\nFim da Atualização!\n"));
    EXPECT_EQ(versionOf("contabil.exe"), QStringLiteral("8.4.12.3"));

    QFile::copy(server.publishedFolder() + "contabil.zip",
                server.publishedFolder() + "patrimonio.zip");
    server.publishArchive(QStringLiteral("patrimonio.zip"), QStringLiteral("patrimonio.exe"),
                          fileBytes(programFolder + "contabil.exe"));
    const auto succeeded = verificar(true);
    EXPECT_EQ(succeeded.exitCode, 0) << succeeded.out.toStdString();
    EXPECT_THAT(succeeded.out.toStdString(), HasSubstr("\nBaixando: patrimonio.exe\n"));
}

// The stand-in installer kills the run that started it, once: the run ends
// between its moves aside and its clean-up, as after a power cut.
TEST_F(UpdateCommand, ARunKilledInTheMiddleIsUndoneAtTheNextStart) {
    server.publishArchive(QStringLiteral("instala_tabdef.zip"),
                          QStringLiteral("instala_tabdef.exe"),
                          "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
                          "[ -e morto ] || { touch morto; kill -9 $PPID; }\n");
    const QByteArray contabil = fileBytes(programFolder + "contabil.exe");

    const auto killed = verificar(true);
    EXPECT_NE(killed.exitCode, 0);
    EXPECT_TRUE(QFile::exists(programFolder + "morto"));
    EXPECT_TRUE(QFile::exists(programFolder + QLatin1String(core::RunJournal::kFileName)));
    EXPECT_EQ(fileBytes(programFolder + "contabil.exe_old"), contabil);

    const auto next = verificar(true);
    EXPECT_EQ(next.exitCode, 0) << next.out.toStdString();
    EXPECT_THAT(next.out.toStdString(),
                StartsWith("Uma atualização anterior foi interrompida antes do fim; a versão "
                           "anterior destes módulos foi restaurada: contabil.exe"));
    EXPECT_EQ(versionOf("contabil.exe"), QStringLiteral("8.4.12.3"));
    EXPECT_THAT(QDir(programFolder).entryList({QStringLiteral("*_old")}, QDir::Files),
                testing::IsEmpty());
    EXPECT_FALSE(QFile::exists(programFolder + QLatin1String(core::RunJournal::kFileName)));
}

} // namespace
