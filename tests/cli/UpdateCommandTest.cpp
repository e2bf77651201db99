// atualizador verificar against the demonstration download server: the
// module list of the check, the unattended run with its history and exit
// status, and a run killed in the middle.

#include "core/discovery/VersionProbing.h"
#include "core/install/RunJournal.h"
#include "platform/FolderLock.h"
#include "support/ChannelFolder.h"
#include "support/CliRunner.h"
#include "support/DemoDownloadServer.h"
#include "support/DemoManifests.h"
#include "support/FileContents.h"
#include "support/PrivateUserFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // Blanks and letters outside ASCII in every path the run uses.
        , programFolder(server.createInstallation(root.filePath(QStringLiteral("Inst Ação")))) {
        // Our own program, with a version, stands in for the updater's file.
        QFile::copy(qEnvironmentVariable("ATUALIZADOR_BIN"), programFolder + "download");
    }

    QStringList verificarArguments(bool automatico) const {
        QStringList arguments = {QStringLiteral("verificar"), QStringLiteral("--pasta-programa"),
                                 programFolder};
        if (automatico)
            arguments << QStringLiteral("--automatico");
        return arguments;
    }
    static QProcessEnvironment brazilianEnvironment() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        return environment;
    }
    testing_support::CliResult verificar(bool automatico) const {
        return runAtualizador(verificarArguments(automatico), brazilianEnvironment());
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

    // A person reading the list on a terminal gets the columns named first.
    const auto shown =
        testing_support::runAtualizadorOnTerminal(verificarArguments(false), brazilianEnvironment(),
                                                  60000, testing_support::TerminalStream::Output);
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.out.section(QLatin1Char('\n'), 0, 1).toStdString(),
              "ARQUIVO\tVrs. / Data Web\tVrs. / Data PC\tTamanho Web\tData UpLoad\tMarcado\n"
              "contabil.exe\t8.4.12.3\t8.4.12.2\t4,88Kb\t02/06/2025\tS");
}

// A check that fails says so on a terminal in one line for each box the
// window would show, without the download window's wording or its line
// breaks; the history of an unattended check holds no such wording either.
TEST_F(UpdateCommand, AFailedCheckSaysWhyInOneLineForEachBox) {
    QFile ini(programFolder + "atualizador.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Servidores]\r\nPrimarioHTTP=http://127.0.0.1:9/web/\r\n");
    ini.close();
    QFile::remove(programFolder + "7z.dll");

    const auto result = verificar(false);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.toStdString(),
              "Erro: Não foi possível conectar ao servidor 127.0.0.1:9\n"
              "Atenção: Ocorreram problemas e a Verificação de Atualização não foi Realizada! "
              "Erro: Ocorreram Problemas ao Fazer Download do Plugin, Tente Novamente!\n");

    const auto unattended = verificar(true);
    EXPECT_EQ(unattended.exitCode, 1);
    EXPECT_THAT(unattended.out.toStdString(),
                HasSubstr("\nNão foi possível conectar ao servidor 127.0.0.1:9\n"));
    EXPECT_THAT(unattended.out.toStdString(), Not(HasSubstr("módulo de Atualizador")));
}

// An executables folder that a group may write lets a member put his own
// program in an installer's place between its unpacking and its start: a
// run with the superuser's rights refuses it before anything is done.
TEST_F(UpdateCommand, TheSuperuserRefusesAFolderOthersMayWrite) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule applies to the superuser";
    const QByteArray contabil = fileBytes(programFolder + "contabil.exe");
    ::chmod(QFile::encodeName(programFolder).constData(), 0775);
    const auto refused = verificar(true);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.out.toStdString(),
                HasSubstr("Com os direitos do superusuário, a atualização não usa o que outros "
                          "usuários podem alterar: "));
    EXPECT_EQ(fileBytes(programFolder + "contabil.exe"), contabil);
    EXPECT_FALSE(QFile::exists(programFolder + "instala_tabdef.log"));
}

// Workstations sharing the table-definitions folder take turns: a check
// waits for the one that holds the folder before it sets the catalogue
// aside, then runs whole.
TEST_F(UpdateCommand, ACheckWaitsForTheOneHoldingTheCatalogueFolder) {
    const QString tabdef = programFolder + "TABDEF/";
    auto holder = platform::FolderLock::acquire(tabdef + "atualizador_verificacao.lck",
                                                std::chrono::seconds(5));
    ASSERT_TRUE(holder);
    QProcess check;
    check.setProcessEnvironment(brazilianEnvironment());
    check.start(qEnvironmentVariable("ATUALIZADOR_BIN"), verificarArguments(false));
    ASSERT_TRUE(check.waitForStarted());
    EXPECT_FALSE(check.waitForFinished(1500));
    EXPECT_THAT(server.requests().join('\n').toStdString(), Not(HasSubstr("versao.zip")));

    holder.reset();
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    EXPECT_THAT(check.readAllStandardOutput().toStdString(), HasSubstr("contabil.exe\t8.4.12.3"));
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

// The family's server module is replaced only after the running server was
// asked for its users, with the version of the program that runs the
// update: here the tool itself, which need not lie in the program folder.
TEST(UpdateCommandServerModule, IsReplacedByAToolThatLivesOutsideTheProgramFolder) {
    testing_support::PrivateUserFolders userFolders;
    testing_support::ChannelFolder channels;
    QTemporaryDir root;
    testing_support::DemoDownloadServer server(testing_support::demoManifest(
        kContabil + R"(, {"arquivo": "lorq_servidor.exe", "descricao": "Servidor",
                       "versao": "8.4.1.0", "tamanho": 3000, "instalado": "antigo"})",
        true));
    const QString programFolder = server.createInstallation(root.filePath("instalacao"));
    // The new server module is started through a runner that does nothing.
    const QString runner = root.filePath("executor.sh");
    testing_support::writeFileBytes(runner, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(runner, QFile::permissions(runner) | QFileDevice::ExeOwner);
    QFile ini(programFolder + "atualizador.ini");
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("\r\n[Programas]\r\nExecutor=" + QFile::encodeName(runner) + "\r\n");
    ini.close();
    ASSERT_FALSE(QFile::exists(programFolder + "atualizador"));

    const auto result = runAtualizador({QStringLiteral("verificar"), QStringLiteral("--automatico"),
                                        QStringLiteral("--pasta-programa"), programFolder});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_EQ(core::VersaoArquivo(programFolder + "lorq_servidor.exe"), QStringLiteral("8.4.1.0"));
}

} // namespace
