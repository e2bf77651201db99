// The update check and the download-and-install run against the demonstration
// download server, driven as the window and the scheduler drive them.

#include "UpdaterFixture.h"
#include "core/archive/ArchiveExtraction.h"
#include "core/discovery/Catalogue.h"
#include "core/discovery/VersionProbing.h"
#include "core/install/RunJournal.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/repository/RepositoryContents.h"
#include "core/repository/RepositoryModule.h"
#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/MessageHistory.h"
#include "core/support/Clock.h"
#include "core/support/Error.h"
#include "core/transfer/FileFetcher.h"
#include "platform/Environment.h"
#include "platform/FolderLock.h"
#include "platform/Network.h"
#include "support/ChannelFolder.h"
#include "support/DemoDownloadServer.h"
#include "support/DemoManifests.h"
#include "support/FileContents.h"
#include "support/PrivateUserFolders.h"
#include "support/ProcessState.h"
#include "support/TestEnvironment.h"
#include "transfer/TransferServers.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing_support::DemoDownloadServer;
using testing_support::fileBytes;
using testing_support::writeFileBytes;
using namespace testing_support::demo_modules;

namespace {

const QString kSeparator = core::MessageHistory::separator();

// The endless stand-in at path and the child it started, none of them left
// running.
void expectEnded(const QString& path) {
    const QList<QByteArray> ids = fileBytes(path + QStringLiteral(".pids")).simplified().split(' ');
    ASSERT_EQ(ids.size(), 2) << path.toStdString();
    for (const QByteArray& id : ids)
        EXPECT_FALSE(testing_support::stillRuns(id.toLongLong())) << id.constData();
}

using updater_testing::UpdaterTest;

TEST_F(UpdaterTest, UnattendedUpdateInstallsWhatIsMarkedAndNothingElse) {
    start(kContabil + kTesouraria + kPatrimonio + kDicionario + kInstalador);
    const QByteArray tesouraria = fileBytes(exe("tesouraria.exe"));

    updater->VerificaAtualizacao(true);

    // The updater's own files are never listed; current modules stay unticked.
    EXPECT_THAT(listed(), Not(Contains(QStringLiteral("download.exe"))));
    EXPECT_THAT(listed(), Not(Contains(QStringLiteral("7z.dll"))));
    // After the run the list shows what is on disk: nothing left to tick.
    EXPECT_THAT(ticked(), testing::IsEmpty())
        << frontEnd->history.join(QLatin1Char('\n')).toStdString();
    const core::ModuleRow& contabilRow = updater->rows().at(0);
    EXPECT_EQ(contabilRow.arquivo, QStringLiteral("contabil.exe"));
    EXPECT_EQ(contabilRow.localVersion, QStringLiteral("8.4.12.3"));
    const QStringList& history = frontEnd->history;
    ASSERT_GE(history.size(), 6);
    EXPECT_EQ(history[0], kSeparator);
    EXPECT_TRUE(history[1].startsWith(QStringLiteral("Verificação de Atualização iniciada: ")));
    EXPECT_EQ(history[2], QStringLiteral("Servidor para Download: ") + config.primaryServer.name);
    EXPECT_EQ(history[3], QStringLiteral("Existem 4 Arquivos Disponíveis para Atualização"));
    EXPECT_EQ(history[4], kSeparator);
    EXPECT_EQ(history[5], kSeparator);
    EXPECT_THAT(history, Contains(QStringLiteral("Baixando: patrimonio.exe")));
    EXPECT_THAT(history, Contains(QStringLiteral("Fim da Atualização!")));
    EXPECT_EQ(history.last(), kSeparator);
    EXPECT_TRUE(frontEnd->notices.isEmpty() && frontEnd->errors.isEmpty());
    EXPECT_TRUE(updater->lastWorkSucceeded());

    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_EQ(versionOf(QStringLiteral("patrimonio.exe")), QStringLiteral("8.2.5.4"));
    EXPECT_EQ(versionOf(QStringLiteral("7z.dll")), QStringLiteral("16.2.0.0"));
    EXPECT_EQ(fileBytes(exe("tesouraria.exe")), tesouraria);
    EXPECT_EQ(fileBytes(exe("instala_tabdef.log")), QByteArray("/SILENT /NORESTART\n"));
    EXPECT_THAT(leftovers(), testing::IsEmpty());

    // Every catalogue file found here is in the repository.
    QStringList stored;
    repository->dm().open();
    for (const core::StoredFile& file :
         core::RepositoryContents(repository->dm().connection()).list())
        stored << file.arquivo;
    EXPECT_THAT(stored, Contains(QStringLiteral("contabil.exe")));
    EXPECT_THAT(stored, Contains(QStringLiteral("patrimonio.exe")));

    frontEnd->history.clear();
    updater->VerificaAtualizacao(true);
    EXPECT_THAT(frontEnd->history, Contains(QStringLiteral("Nenhuma Atualização no Momento...")));
    EXPECT_THAT(ticked(), testing::IsEmpty());
    EXPECT_TRUE(QFile::exists(programFolder + "TABDEF/versao.xml_old"));
}

TEST_F(UpdaterTest, FetchesByFtpFromTheSecondaryServer) {
    start(kContabil + kPatrimonio);
    options.ftp = true;
    options.passive = true;
    options.serverIndex = -1;
    updater->setOptions(options);

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_EQ(versionOf(QStringLiteral("patrimonio.exe")), QStringLiteral("8.2.5.4"));
    const QStringList requests = server->requests();
    EXPECT_THAT(requests.filter(QStringLiteral("ftp-secundario")).join(' ').toStdString(),
                HasSubstr("patrimonio.zip"));
    EXPECT_THAT(requests.filter(QStringLiteral("ftp-primario")), testing::IsEmpty());
}

TEST_F(UpdaterTest, TheAcceleratorIsProvisionedAndFetchesEveryModule) {
    start(kContabil + kPatrimonio + R"(, {"arquivo": "download_pluguin.exe",
          "descricao": "Acelerador", "acelerador": true})",
          QStringLiteral(VELT_ACCELERATOR));
    options.accelerator = true;
    updater->setOptions(options);

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_NE(core::VersaoArquivo(exe("download_pluguin")), QStringLiteral("0"));
    EXPECT_THAT(frontEnd->history, Contains(QStringLiteral("Baixando 1 de 2  -  contabil.exe")));
    EXPECT_THAT(frontEnd->history, Contains(QStringLiteral("Baixando 2 de 2  -  patrimonio.exe")));
    EXPECT_EQ(versionOf(QStringLiteral("patrimonio.exe")), QStringLiteral("8.2.5.4"));
    // The accelerator itself came over HTTP, the modules through it.
    EXPECT_THAT(server->requests().join('\n').toStdString(),
                HasSubstr("GET /web/contabilidade/velt8zip/download_pluguin.exe"));
}

// The accelerator tells why a file did not arrive (here a proxy refusing its
// password); the check ends with that, not with an archive that could not be
// unpacked.
TEST_F(UpdaterTest, TheAcceleratorsOwnCauseEndsTheCheck) {
    start(kContabil);
    installLibraries();
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELT_ACCELERATOR), exe("download_pluguin")));
    const transfer_testing::ProxyTestServer proxy;
    options.accelerator = true;
    options.proxy = {QStringLiteral("127.0.0.1"), QString::number(proxy.port()),
                     QLatin1String(transfer_testing::ProxyTestServer::kUser),
                     QStringLiteral("senha errada")};
    updater->setOptions(options);

    updater->VerificaAtualizacao(true);

    const std::string history = frontEnd->history.join('\n').toStdString();
    EXPECT_THAT(history, HasSubstr("Erro: O acelerador de download não baixou o arquivo "
                                   "versao.zip: "));
    EXPECT_THAT(history, HasSubstr("recusou o usuário ou a senha do proxy"));
    EXPECT_THAT(history, Not(HasSubstr("descompactar")));
    EXPECT_FALSE(updater->lastWorkSucceeded());
}

TEST_F(UpdaterTest, AModuleThatDoesNotArriveWholeKeepsItsPreviousFile) {
    start(kContabil + kPatrimonio + kDicionario);
    const QByteArray contabil = fileBytes(exe("contabil.exe"));
    const QByteArray dicionario = fileBytes(exe("pt_br.dic"));
    QFile::remove(server->publishedFolder() + "contabil.zip");
    // A damaged archive: its data no longer matches its checksum.
    QByteArray damaged = fileBytes(server->publishedFolder() + "pt_br.dic.zip");
    damaged[40] = static_cast<char>(damaged[40] ^ 0x10);
    writeFileBytes(server->publishedFolder() + "pt_br.dic.zip", damaged);

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_EQ(fileBytes(exe("contabil.exe")), contabil);
    EXPECT_EQ(fileBytes(exe("pt_br.dic")), dicionario);
    EXPECT_EQ(versionOf(QStringLiteral("patrimonio.exe")), QStringLiteral("8.2.5.4"));
    EXPECT_THAT(leftovers(), testing::IsEmpty());
    const QString history = frontEnd->history.join('\n');
    EXPECT_THAT(history.toStdString(), HasSubstr("contabil.zip"));
    EXPECT_THAT(history.toStdString(), HasSubstr("danificado"));
    EXPECT_THAT(frontEnd->history, Contains(QStringLiteral("Fim da Atualização!")));
}

TEST_F(UpdaterTest, AFailedRunPutsEveryModuleBackBeforeReporting) {
    start(kContabil + kPatrimonio + kDicionario);
    installLibraries();
    const QByteArray contabil = fileBytes(exe("contabil.exe"));
    // Up for the catalogue, the run's first module and nothing more.
    network.failAfter = 2;

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_EQ(fileBytes(exe("contabil.exe")), contabil);
    EXPECT_FALSE(QFile::exists(exe("patrimonio.exe")));
    EXPECT_THAT(leftovers(), testing::IsEmpty());
    const QStringList& history = frontEnd->history;
    EXPECT_THAT(history,
                Contains(QStringLiteral("Ocorreram problemas e o Download não foi Realizado!")));
    EXPECT_THAT(history, Contains(QStringLiteral(
                             "Erro: Problemas encontrados com a conexão de internet. Por favor, "
                             "verifique! ...ou tente novamente mais tarde!")));
    EXPECT_EQ(history.last(), kSeparator);
}

// A check that fails leaves the folder with the catalogues it had, however
// often it fails: the next start of the window lists the installation's
// modules from them.
TEST_F(UpdaterTest, WithoutConnectionTheCataloguesStayAsTheyWere) {
    start(kContabil);
    installLibraries();
    core::extractArchive(server->publishedFolder() + "versao.zip", programFolder + "TABDEF/");
    const QByteArray previous = fileBytes(programFolder + "TABDEF/VERSAO.XML");
    writeFileBytes(programFolder + "TABDEF/versao.xml_old", "o catálogo anterior");
    network.failAfter = 0;

    for (int check = 1; check <= 2; ++check) {
        SCOPED_TRACE(check);
        updater->VerificaAtualizacao(false);

        ASSERT_EQ(frontEnd->notices.size(), check);
        const core::Notice& notice = frontEnd->notices.last();
        EXPECT_EQ(notice.caption, QStringLiteral("Atenção"));
        EXPECT_EQ(notice.icon, core::NoticeIcon::Error);
        EXPECT_EQ(notice.text,
                  QStringLiteral("Ocorreram problemas e a Verificação de Atualização não foi "
                                 "Realizada!\r\n\r\nErro: Problemas encontrados com a conexão de "
                                 "internet. Por favor, verifique! ...ou tente novamente mais "
                                 "tarde!"));
        EXPECT_TRUE(frontEnd->history.isEmpty());
        EXPECT_EQ(fileBytes(programFolder + "TABDEF/VERSAO.XML"), previous);
        EXPECT_EQ(fileBytes(programFolder + "TABDEF/versao.xml_old"), "o catálogo anterior");
    }
    EXPECT_THAT(QDir(programFolder + "TABDEF").entryList(QDir::Files | QDir::Hidden),
                testing::UnorderedElementsAre(QStringLiteral("VERSAO.XML"),
                                              QStringLiteral("atualizador_verificacao.lck"),
                                              QStringLiteral("versao.xml_old")));
}

TEST_F(UpdaterTest, InteractiveWorkAsksAndReportsInBoxes) {
    start(kContabil + kTesouraria);

    updater->VerificaAtualizacao(false);
    ASSERT_EQ(frontEnd->questions.size(), 1);
    EXPECT_EQ(frontEnd->questions[0],
              QStringLiteral("Existe 1 Arquivo Disponível para Atualização\r\rDeseja Efetuar "
                             "Download do Arquivo Agora?"));
    // The whole list was evaluated: the bar is full while the question shows.
    EXPECT_EQ(frontEnd->progressAtBoxes, (QList<std::pair<int, int>>{{2, 2}}));
    // Answered No: the tick stays and nothing was fetched.
    EXPECT_THAT(ticked(), ElementsAre("contabil.exe"));
    EXPECT_THAT(server->requests().join(' ').toStdString(), Not(HasSubstr("contabil.zip")));

    for (core::ModuleRow& row : updater->rows())
        row.checked = false;
    updater->EfetuaDownloads(false);
    ASSERT_EQ(frontEnd->notices.size(), 1);
    EXPECT_EQ(frontEnd->notices[0].text,
              QStringLiteral("Ocorreram problemas e o Download não foi Realizado!\r\n\r\nErro: "
                             "Nenhum Módulo foi Especificado para Download!"));

    updater->rows()[1].checked = true;
    updater->EfetuaDownloads(false);
    ASSERT_EQ(frontEnd->notices.size(), 2);
    EXPECT_EQ(frontEnd->notices[1].text, QStringLiteral("Fim da Atualização!"));
    EXPECT_EQ(frontEnd->notices[1].icon, core::NoticeIcon::Information);
    EXPECT_TRUE(frontEnd->history.isEmpty());
}

TEST_F(UpdaterTest, InstallersRunOnceEachInTheirOrderAfterEveryDownload) {
    start(kContabil + R"(, {"arquivo": "instala_tabdef.exe", "descricao": "Instalador B",
          "data": "2025-05-30 07:50", "instalador": true},
          {"arquivo": "instala_runtime.exe", "descricao": "Instalador A",
          "data": "2025-05-30 07:50", "instalador": true})");
    // Each stand-in notes its name, its arguments and whether the other
    // downloads had arrived.
    for (const char* name : {"instala_tabdef", "instala_runtime"}) {
        server->publishArchive(QLatin1String(name) + QStringLiteral(".zip"),
                               QLatin1String(name) + QStringLiteral(".exe"),
                               QByteArray("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
                                          "printf '%s [%s] %s\\n' \"$(basename \"$0\")\" \"$*\" "
                                          "\"$(ls contabil.zip)\" >>instaladores.log\n"));
    }

    options.silentInstallers = false;
    updater->setOptions(options);
    frontEnd->answer = true;
    updater->VerificaAtualizacao(false);

    EXPECT_EQ(fileBytes(exe("instaladores.log")),
              QByteArray("instala_runtime.exe [] contabil.zip\n"
                         "instala_tabdef.exe [] contabil.zip\n"));
}

// An installer that never ends is ended at its limit, with the child it
// started; the run says so and goes on with the next installer.
TEST_F(UpdaterTest, AnInstallerPastItsLimitIsEndedAndTheRunGoesOn) {
    start(kContabil + R"(, {"arquivo": "instala_tabdef.exe", "descricao": "Instalador B",
          "data": "2025-05-30 07:50", "instalador": true},
          {"arquivo": "instala_runtime.exe", "descricao": "Instalador A",
          "data": "2025-05-30 07:50", "instalador": true})");
    server->publishArchive(QStringLiteral("instala_runtime.zip"),
                           QStringLiteral("instala_runtime.exe"),
                           fileBytes(QStringLiteral(VELT_ENDLESS_PROGRAM)));
    server->publishArchive(QStringLiteral("instala_tabdef.zip"),
                           QStringLiteral("instala_tabdef.exe"),
                           "#!/bin/sh\necho instalado >\"$0.log\"\n");
    config.installerLimit = std::chrono::seconds(2);

    updater->VerificaAtualizacao(true);

    const QStringList& history = frontEnd->history;
    EXPECT_THAT(history,
                Contains(QStringLiteral("O programa %1 não terminou em 2 segundos e foi encerrado.")
                             .arg(exe("instala_runtime.exe"))));
    EXPECT_EQ(fileBytes(exe("instala_tabdef.exe.log")), QByteArray("instalado\n"));
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_THAT(history, Contains(QStringLiteral("Fim da Atualização!")));
    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(leftovers(), testing::IsEmpty());
    expectEnded(exe("instala_runtime.exe"));
}

// An installer that fails is a failure of its module: the run says so, goes
// on with the next installer and does not end as a success.
TEST_F(UpdaterTest, AFailingInstallerIsAFailureOfItsModule) {
    start(kContabil + R"(, {"arquivo": "instala_tabdef.exe", "descricao": "Instalador B",
          "data": "2025-05-30 07:50", "instalador": true},
          {"arquivo": "instala_runtime.exe", "descricao": "Instalador A",
          "data": "2025-05-30 07:50", "instalador": true})");
    server->publishArchive(QStringLiteral("instala_runtime.zip"),
                           QStringLiteral("instala_runtime.exe"), "#!/bin/sh\nexit 3\n");
    server->publishArchive(QStringLiteral("instala_tabdef.zip"),
                           QStringLiteral("instala_tabdef.exe"),
                           "#!/bin/sh\necho instalado >\"$0.log\"\n");

    updater->VerificaAtualizacao(true);

    const QStringList& history = frontEnd->history;
    EXPECT_THAT(history, Contains(QStringLiteral("O instalador instala_runtime.exe não concluiu a "
                                                 "instalação: O programa %1 terminou com o "
                                                 "código de saída 3.")
                                      .arg(exe("instala_runtime.exe"))));
    EXPECT_EQ(fileBytes(exe("instala_tabdef.exe.log")), QByteArray("instalado\n"));
    EXPECT_THAT(history, Contains(QStringLiteral("Fim da Atualização!")));
    EXPECT_FALSE(updater->lastWorkSucceeded());
}

// An accelerator that never ends is ended at its limit; its module did not
// arrive and keeps its previous file, and the run goes on.
TEST_F(UpdaterTest, AnAcceleratorPastItsLimitIsEndedAndItsModuleKeepsItsFile) {
    start(kContabil + R"(, {"arquivo": "download_pluguin.exe", "descricao": "Acelerador",
          "acelerador": true})",
          QStringLiteral(VELT_ENDLESS_PROGRAM));
    const QByteArray contabil = fileBytes(exe("contabil.exe"));
    options.accelerator = true;
    updater->setOptions(options);
    config.acceleratorLimit = std::chrono::seconds(2);
    // The floor alone, whatever the module's size.
    config.acceleratorSlowRate = 0;

    updater->VerificaAtualizacao(true);

    const QStringList& history = frontEnd->history;
    EXPECT_THAT(history,
                Contains(QStringLiteral("O programa %1 não terminou em 2 segundos e foi encerrado.")
                             .arg(exe("download_pluguin"))));
    EXPECT_THAT(history,
                Contains(QStringLiteral(
                    "O módulo contabil.exe não foi baixado; a versão anterior foi mantida.")));
    EXPECT_THAT(history, Contains(QStringLiteral("Fim da Atualização!")));
    EXPECT_EQ(fileBytes(exe("contabil.exe")), contabil);
    EXPECT_THAT(leftovers(), testing::IsEmpty());
    expectEnded(exe("download_pluguin"));
}

TEST_F(UpdaterTest, TheServerModuleIsReplacedOnlyWithoutConnectedUsers) {
    runner = root.filePath(QStringLiteral("executor.sh"));
    writeFileBytes(runner, QByteArray("#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$0.log\"\n"));
    QFile::setPermissions(runner, QFile::permissions(runner) | QFileDevice::ExeOwner);
    start(kContabil + R"(, {"arquivo": "lorq_servidor.exe", "descricao": "Servidor",
          "versao": "8.4.1.0", "tamanho": 3000, "instalado": "antigo"})");
    const QByteArray previous = fileBytes(exe("lorq_servidor.exe"));
    // The settings and the catalogue name the server module in letter cases
    // of their own.
    config.serverModule = QStringLiteral("Lorq_Servidor.exe");
    updater->VerificaAtualizacao(false);
    for (core::ModuleRow& row : updater->rows()) {
        if (row.arquivo == QLatin1String("lorq_servidor.exe"))
            row.arquivo = QStringLiteral("LORQ_SERVIDOR.EXE");
    }
    ASSERT_THAT(ticked(), Contains(QStringLiteral("LORQ_SERVIDOR.EXE")));

    QProcess serverProgram;
    serverProgram.start(QStringLiteral(VELT_STAND_IN_SERVER),
                        {QStringLiteral("--usuarios"), QStringLiteral("2"),
                         QStringLiteral("--registro"), root.filePath(QStringLiteral("servidor"))});
    ASSERT_TRUE(serverProgram.waitForReadyRead(30000));
    updater->EfetuaDownloads(true);
    EXPECT_THAT(frontEnd->history,
                Contains(QStringLiteral("Erro: Existem (2) usuários conectados ao sistema! ")));
    EXPECT_THAT(frontEnd->history, Contains(QStringLiteral("desconecte-os e tente outra vez...")));
    EXPECT_EQ(fileBytes(exe("lorq_servidor.exe")), previous);
    serverProgram.kill();
    serverProgram.waitForFinished();

    frontEnd->history.clear();
    updater->VerificaAtualizacao(true);
    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_EQ(versionOf(QStringLiteral("lorq_servidor.exe")), QStringLiteral("8.4.1.0"));
    // The new server module, a Windows program, was started through the runner.
    EXPECT_EQ(fileBytes(runner + ".log"), (exe("lorq_servidor.exe") + '\n').toUtf8());
}

// The installations' file systems ignore letter case, and so does the run:
// a module installed as CONTABIL.EXE is the row contabil.exe's, replaced
// without a CONTABIL.EXE_old left behind, and stored like any other.
TEST_F(UpdaterTest, ModulesInstalledUnderUpperCaseNamesAreUpdatedAndStored) {
    start(kContabil + kTesouraria);
    installLibraries();
    ASSERT_TRUE(QFile::rename(exe("contabil.exe"), exe("CONTABIL.EXE")));
    ASSERT_TRUE(QFile::rename(exe("tesouraria.exe"), exe("TESOURARIA.EXE")));

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_THAT(ticked(), testing::IsEmpty());
    EXPECT_THAT(leftovers(), testing::IsEmpty());
    QStringList stored;
    for (const core::StoredFile& file :
         core::RepositoryContents(repository->dm().connection()).list())
        stored << file.arquivo;
    EXPECT_THAT(stored, Contains(QStringLiteral("contabil.exe")));
    EXPECT_THAT(stored, Contains(QStringLiteral("tesouraria.exe")));
}

// A help file listed in the settings, in any letter case, is never ticked
// over an installed copy; one not installed is fetched as NAME.zip.
TEST_F(UpdaterTest, HelpFilesAreKeptWhateverTheirCaseAndFetchedAsZip) {
    start(kContabil + R"(, {"arquivo": "ajuda.chm", "descricao": "Ajuda",
          "data": "2025-05-02 09:00", "tamanho": 2000, "instalado": "antigo"},
          {"arquivo": "manual.chm", "descricao": "Manual", "data": "2025-05-02 09:00",
          "tamanho": 2000, "instalado": "ausente"})");
    installLibraries();
    config.helpFiles = {QStringLiteral("AJUDA.CHM"), QStringLiteral("Manual.Chm")};
    const QByteArray ajuda = fileBytes(exe("ajuda.chm"));

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_EQ(fileBytes(exe("ajuda.chm")), ajuda);
    EXPECT_TRUE(QFile::exists(exe("manual.chm")));
    const std::string requests = server->requests().join('\n').toStdString();
    EXPECT_THAT(requests, HasSubstr("/manual.zip"));
    EXPECT_THAT(requests, Not(HasSubstr("ajuda")));
}

TEST_F(UpdaterTest, ArchiveLibrariesAreFetchedOnlyWhenMissingOrOlder) {
    start(kContabil);
    // Installed libraries as recent as the catalogue's are kept.
    installLibraries();
    updater->VerificaAtualizacao(true);
    ASSERT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_THAT(server->requests().join('\n').toStdString(), Not(HasSubstr("7z.dll")));

    // A library that arrives without a version stops the check; the second
    // one is not looked at.
    QFile::remove(exe("7z.dll"));
    QFile::remove(exe("7za.dll"));
    writeFileBytes(server->publishedFolder() + "7z.dll", "não é uma biblioteca");
    frontEnd->history.clear();
    updater->VerificaAtualizacao(true);
    EXPECT_THAT(frontEnd->history,
                Contains(QStringLiteral(
                    "Erro: Ocorreram Problemas ao Fazer Download do Plugin, Tente Novamente!")));
    EXPECT_FALSE(QFile::exists(exe("7za.dll")));
}

// A library whose fetch fails keeps its installed file: the check says why
// and goes on with the library it has.
TEST_F(UpdaterTest, ALibraryWhoseFetchFailsKeepsItsInstalledFile) {
    QByteArray manifest = testing_support::demoManifest(kContabil, true);
    manifest.replace(R"("versao": "16.2.0.0",
         "tamanho": 3000, "instalado": "atual"})",
                     R"("versao": "16.2.0.0",
         "tamanho": 3000, "instalado": "antigo"})");
    startWith(manifest);
    core::extractArchive(server->publishedFolder() + "versao.zip", programFolder + "TABDEF/");
    const QByteArray installed = fileBytes(exe("7z.dll"));
    ASSERT_NE(versionOf(QStringLiteral("7z.dll")), QStringLiteral("16.2.0.0"));
    ASSERT_TRUE(QFile::remove(server->publishedFolder() + "7z.dll"));

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(frontEnd->history.join('\n').toStdString(), HasSubstr("7z.dll"));
    EXPECT_EQ(fileBytes(exe("7z.dll")), installed);
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
}

// The check fetches the next catalogue only after the plug-in step has read
// the previous one: a previous catalogue that cannot tell the libraries'
// versions must not stop every later check.
TEST_F(UpdaterTest, ADamagedPreviousCatalogueKeepsTheInstalledLibrariesAndTheCheckGoesOn) {
    start(kContabil);
    installLibraries();
    core::extractArchive(server->publishedFolder() + "versao.zip", programFolder + "TABDEF/");
    const QString catalogue = programFolder + "TABDEF/VERSAO.XML";
    QString withoutLibrary = QString::fromUtf8(fileBytes(catalogue));
    withoutLibrary.remove(QRegularExpression(QStringLiteral("<ROW ARQUIVO=\"7z.dll\"[^>]*/>")));
    const struct {
        const char* name;
        QByteArray catalogue;
        const char* cause;
    } cases[] = {
        {"malformed", "<?xml version=\"1.0\"?><DATAPACKET><ROWDATA><ROW", "não pôde ser lido"},
        {"without the row", withoutLibrary.toUtf8(), "não tem o registro de 7z.dll"},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        writeFileBytes(catalogue, damaged.catalogue);
        frontEnd->history.clear();
        updater->VerificaAtualizacao(true);
        EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
        const QString history = frontEnd->history.join('\n');
        EXPECT_THAT(history.toStdString(),
                    HasSubstr("A biblioteca 7z.dll instalada foi mantida, pois sua versão "
                              "publicada não pôde ser lida: "));
        EXPECT_THAT(history.toStdString(), HasSubstr(damaged.cause));
        EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
        EXPECT_THAT(server->requests().join('\n').toStdString(), Not(HasSubstr("7z.dll")));
    }
}

// A module whose installed file cannot be set aside is left alone: without
// the "_old" copy, a failed fetch would lose it.
TEST_F(UpdaterTest, AModuleThatCannotBeMovedAsideIsSkippedAndReported) {
    start(kContabil + kPatrimonio + kDicionario);
    installLibraries();
    const QByteArray contabil = fileBytes(exe("contabil.exe"));
    writeFileBytes(exe("contabil.exe_old"), "uma cópia deixada por outra atualização");
    // Never installed, and its archive holds something else.
    server->publishArchive(QStringLiteral("patrimonio.zip"), QStringLiteral("outro.txt"),
                           "não é o módulo");

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_EQ(fileBytes(exe("contabil.exe")), contabil);
    EXPECT_EQ(fileBytes(exe("contabil.exe_old")), "uma cópia deixada por outra atualização");
    EXPECT_FALSE(QFile::exists(exe("patrimonio.exe")));
    EXPECT_NE(fileBytes(exe("pt_br.dic")), QByteArray());
    const QStringList& history = frontEnd->history;
    EXPECT_THAT(history.join('\n').toStdString(),
                HasSubstr("O módulo contabil.exe não foi atualizado e a versão instalada foi "
                          "mantida: já existe o arquivo contabil.exe_old"));
    EXPECT_THAT(server->requests().join('\n').toStdString(), Not(HasSubstr("contabil.zip")));
    EXPECT_THAT(history, Contains(QStringLiteral(
                             "O módulo patrimonio.exe não foi baixado e não foi instalado.")));
    EXPECT_THAT(history, Contains(QStringLiteral("Fim da Atualização!")));
    // The skipped row keeps its tick: it still needs the published file.
    EXPECT_THAT(ticked(), ElementsAre("contabil.exe", "patrimonio.exe"));
}

// Where only the proxy reaches outside, the download server's name may not
// resolve here: the connection check asks about the proxy.
TEST_F(UpdaterTest, TheConnectionCheckAsksAboutTheHostTheFetchGoesToFirst) {
    start(kContabil);
    const struct {
        const char* proxy;
        bool ftp;
        QString host;
    } cases[] = {
        {"", false, QUrl(config.primaryServer.httpBaseUrl).host()},
        {"", true, config.primaryServer.ftpHost.section(':', 0, 0)},
        {"proxy.escritorio.local", false, QStringLiteral("proxy.escritorio.local")},
        {" http://usuario@proxy.escritorio.local:3128 ", true,
         QStringLiteral("proxy.escritorio.local")},
        {"10.0.0.7", false, QStringLiteral("10.0.0.7")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.proxy);
        options.proxy.server = QString::fromUtf8(example.proxy);
        options.proxy.port = QStringLiteral("3128");
        options.ftp = example.ftp;
        updater->setOptions(options);
        EXPECT_TRUE(updater->InternetConectada());
        EXPECT_EQ(network.lastHost, example.host);
    }

    // A proxy that does not answer leaves the server's own host to ask.
    options.proxy.server = QStringLiteral("proxy.escritorio.local");
    options.ftp = false;
    updater->setOptions(options);
    network.unreachable = {QStringLiteral("proxy.escritorio.local")};
    EXPECT_TRUE(updater->InternetConectada());
    EXPECT_EQ(network.lastHost, QUrl(config.primaryServer.httpBaseUrl).host());
    network.unreachable << network.lastHost;
    EXPECT_FALSE(updater->InternetConectada());
}

// The catalogue as the server publishes it, with more rows.
QByteArray catalogueWith(const QString& publishedFolder, const QByteArray& rows) {
    QTemporaryDir staging;
    core::extractArchive(publishedFolder + "versao.zip", staging.path());
    QByteArray catalogue = fileBytes(staging.filePath(QStringLiteral("VERSAO.XML")));
    catalogue.replace("</ROWDATA>", QByteArray(rows + "</ROWDATA>"));
    return catalogue;
}

// Rows that name the installation's own files and folders are no modules:
// the server cannot replace the settings, the updater's programs or the
// journal, nor set the table-definitions folder aside.
TEST_F(UpdaterTest, CatalogueRowsThatNameTheInstallationAreLeftOut) {
    start(kContabil);
    installLibraries();
    QDir().mkpath(exe("pasta"));
    const QByteArray veltIni = fileBytes(exe("VELT.INI"));
    const QStringList hostile = {
        QStringLiteral("velt.ini"), QStringLiteral("TABDEF"), QStringLiteral("atualizador"),
        QStringLiteral("atualizador_em_andamento.txt"), QStringLiteral("pasta")};
    QByteArray rows;
    for (const QString& name : hostile) {
        rows += "<ROW ARQUIVO=\"" + name.toUtf8() +
                "\" DESCRICAO=\"x\" VERSAO=\"9\" "
                "VERSAOSTR=\"9\" TAMANHO=\"1\" ESTADO=\"XX\"/>\n";
        writeFileBytes(server->publishedFolder() + name.toLower(), "do servidor");
    }
    server->publishArchive(QStringLiteral("versao.zip"), QStringLiteral("VERSAO.XML"),
                           catalogueWith(server->publishedFolder(), rows));

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_EQ(fileBytes(exe("VELT.INI")), veltIni);
    EXPECT_TRUE(QFileInfo(exe("TABDEF/VERSAO.XML")).isFile());
    EXPECT_TRUE(QFileInfo(exe("pasta")).isDir());
    EXPECT_FALSE(QFileInfo::exists(exe("atualizador")));
    EXPECT_THAT(listed(), ElementsAre("contabil.exe"));
    const QString history = frontEnd->history.join('\n');
    for (const QString& name : hostile)
        EXPECT_EQ(
            history.count(QStringLiteral("O catálogo publica %1, que não é um módulo").arg(name)),
            1)
            << name.toStdString();
    repository->dm().open();
    for (const core::StoredFile& file :
         core::RepositoryContents(repository->dm().connection()).list())
        EXPECT_FALSE(hostile.contains(file.arquivo, Qt::CaseInsensitive))
            << file.arquivo.toStdString();
    repository->dm().close();

    // The tray's schedule reuses one updater: each check says it again.
    const qsizetype before = frontEnd->history.size();
    updater->VerificaAtualizacao(true);
    EXPECT_EQ(frontEnd->history.mid(before).join('\n').count(QStringLiteral("que não é um módulo")),
              hostile.size());
}

// A module's archive that carries a file of the installation installs
// nothing; versao.zip yields the catalogue alone.
TEST_F(UpdaterTest, ArchivesInstallNothingOfTheInstallationItself) {
    start(kContabil);
    installLibraries();
    QTemporaryDir published;
    core::extractArchive(server->publishedFolder() + "contabil.zip", published.path());
    const QByteArray newContabil = fileBytes(published.filePath(QStringLiteral("contabil.exe")));
    const QByteArray oldContabil = fileBytes(exe("contabil.exe"));
    const QByteArray veltIni = fileBytes(exe("VELT.INI"));
    for (const char* member :
         {"VELT.INI", "atualizador.ini", "TABDEF/TABEXE.FDB", "sub/deep/atualizador"}) {
        SCOPED_TRACE(member);
        server->publishArchive(QStringLiteral("contabil.zip"),
                               {{QStringLiteral("contabil.exe"), newContabil},
                                {QLatin1String(member), "do servidor"}});
        frontEnd->history.clear();
        updater->VerificaAtualizacao(true);
        EXPECT_FALSE(updater->lastWorkSucceeded());
        EXPECT_THAT(frontEnd->history.join('\n').toStdString(),
                    HasSubstr(std::string("contém ") + member));
        EXPECT_EQ(fileBytes(exe("contabil.exe")), oldContabil);
        EXPECT_EQ(fileBytes(exe("VELT.INI")), veltIni);
        EXPECT_FALSE(QFileInfo::exists(exe("atualizador.ini")) &&
                     fileBytes(exe("atualizador.ini")) == "do servidor");
        EXPECT_FALSE(QFileInfo::exists(exe("TABDEF/TABEXE.FDB")) &&
                     fileBytes(exe("TABDEF/TABEXE.FDB")) == "do servidor");
        EXPECT_FALSE(QFileInfo::exists(exe("sub")));
        // Nor is the refused archive kept for the repository to store.
        EXPECT_FALSE(QFileInfo::exists(exe("contabil.zip")));
    }
    repository->dm().open();
    for (const core::StoredFile& file :
         core::RepositoryContents(repository->dm().connection()).list())
        EXPECT_NE(file.nomeArqSalvo + file.extArqSalvo, QStringLiteral("contabil.zip"));
    repository->dm().close();

    const QByteArray catalogue = catalogueWith(server->publishedFolder(), {});
    server->publishArchive(
        QStringLiteral("versao.zip"),
        {{QStringLiteral("VERSAO.XML"), catalogue}, {QStringLiteral("TABEXE.FDB"), "do servidor"}});
    server->publishArchive(QStringLiteral("contabil.zip"), QStringLiteral("contabil.exe"),
                           newContabil);
    frontEnd->history.clear();
    updater->VerificaAtualizacao(true);
    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_THAT(frontEnd->history.join('\n').toStdString(),
                HasSubstr("deixado de lado: TABEXE.FDB"));
    EXPECT_NE(fileBytes(exe("TABDEF/TABEXE.FDB")), "do servidor");
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
}

// A catalogue that unpacks into more than a catalogue's size stops as the
// bytes come, and leaves nothing behind; the check says why.
TEST_F(UpdaterTest, ACatalogueBombStopsAndLeavesNothing) {
    start(kContabil);
    installLibraries();
    server->publishArchive(QStringLiteral("versao.zip"), QStringLiteral("VERSAO.XML"),
                           QByteArray(core::Catalogue::kMaxFileSize + 1024, ' '));
    updater->VerificaAtualizacao(true);
    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(frontEnd->history.join('\n').toStdString(),
                HasSubstr("se descompacta em mais de 64 MB"));
    EXPECT_EQ(
        QDir(exe("TABDEF")).entryList(QDir::Files | QDir::Hidden),
        QStringList({QStringLiteral("atualizador_verificacao.lck"), QStringLiteral("versao.zip")}));
}

// A repository that cannot be opened leaves the other workstations without
// the files: the run says so and does not end as a success.
TEST_F(UpdaterTest, ARunWhoseFilesCouldNotBeStoredIsNoSuccess) {
    start(kContabil);
    installLibraries();
    writeFileBytes(exe("TABDEF/TABEXE.FDB"), "não é um banco de dados");
    updater->VerificaAtualizacao(true);
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(frontEnd->history.join('\n').toStdString(),
                HasSubstr("Os arquivos do catálogo não foram guardados no repositório para as "
                          "outras estações: "));
    EXPECT_EQ(fileBytes(exe("TABDEF/TABEXE.FDB")), "não é um banco de dados");
}

// A check that finds every module current still fills a repository that
// lacks the catalogue's files (made only now, or on a server that refused
// until now): the other workstations take them from it.
TEST_F(UpdaterTest, ACheckWithNothingToUpdateFillsAnIncompleteRepository) {
    start(kTesouraria);
    installLibraries();

    // A check by hand is a look at the list: the repository is left alone.
    updater->VerificaAtualizacao(false);
    ASSERT_EQ(frontEnd->notices.size(), 1);
    EXPECT_EQ(frontEnd->notices[0].text, QStringLiteral("Nenhuma Atualização no Momento..."));
    EXPECT_FALSE(QFileInfo::exists(exe("TABDEF/TABEXE.FDB")));

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_THAT(frontEnd->history, Contains(QStringLiteral("Nenhuma Atualização no Momento...")));
    EXPECT_THAT(frontEnd->history,
                Contains(QStringLiteral("O repositório não tinha 4 arquivos do catálogo, que foram "
                                        "guardados a partir dos arquivos instalados.")));
    QStringList stored;
    for (const core::StoredFile& file :
         core::RepositoryContents(repository->dm().connection()).list())
        stored << file.arquivo;
    EXPECT_THAT(stored, testing::UnorderedElementsAre(
                            QStringLiteral("download.exe"), QStringLiteral("7z.dll"),
                            QStringLiteral("7za.dll"), QStringLiteral("tesouraria.exe")));

    // Once it holds them, a check stores and says nothing.
    const qsizetype before = frontEnd->history.size();
    updater->VerificaAtualizacao(true);
    EXPECT_THAT(frontEnd->history.mid(before).join('\n').toStdString(),
                Not(HasSubstr("O repositório não tinha")));
    EXPECT_TRUE(updater->lastWorkSucceeded());
}

TEST_F(UpdaterTest, AWorkstationTakesTheModuleAnotherOneStoredFromTheRepository) {
    start(kContabil);
    installLibraries();
    const QByteArray old = fileBytes(exe("contabil.exe"));
    updateAndPutTheOldModuleBack();
    const qsizetype served = server->requests().size();

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    EXPECT_THAT(frontEnd->history.join('\n').toStdString(),
                HasSubstr("\nMódulo contabil.exe obtido do repositório local.\n"));
    EXPECT_THAT(requestsSince(served), Not(HasSubstr("GET /web/contabilidade/velt8zip/contabil")));
    EXPECT_EQ(updater->moduleBytes().internet, 0);
    EXPECT_EQ(updater->moduleBytes().repository,
              QFileInfo(server->publishedFolder() + "contabil.zip").size());
    EXPECT_THAT(leftovers(), testing::IsEmpty());

    // Switched off, the module comes from the server again.
    writeFileBytes(exe("contabil.exe"), old);
    config.repositoryFirst = false;
    updater->VerificaAtualizacao(true);
    EXPECT_THAT(requestsSince(served), HasSubstr("GET /web/contabilidade/velt8zip/contabil.zip"));

    // With the superuser's rights, a repository file others may write is
    // no source.
    if (::geteuid() != 0)
        return;
    writeFileBytes(exe("contabil.exe"), old);
    config.repositoryFirst = true;
    ASSERT_TRUE(QFile::setPermissions(exe("TABDEF/TABEXE.FDB"),
                                      QFile::permissions(exe("TABDEF/TABEXE.FDB")) |
                                          QFileDevice::WriteOther));
    updater->VerificaAtualizacao(true);
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    const std::string history = frontEnd->history.join('\n').toStdString();
    EXPECT_THAT(history, HasSubstr("Com os direitos do superusuário, os módulos não são tirados "
                                   "do repositório local, que outros usuários podem alterar: "));
    EXPECT_EQ(updater->moduleBytes().repository, 0);
}

// The superuser's settings name the executables and table-definitions
// folders inside an ordinary user's folder, and the user replaced them with
// links to folders only the superuser may enter: the run is refused and
// writes nothing there.
TEST_F(UpdaterTest, TheSuperuserFollowsNoLinkOfAUsersFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule applies to the superuser";
    constexpr uid_t kNobody = 65534;
    start(kContabil);
    installLibraries();
    const QString shared = root.filePath(QStringLiteral("compartilhada/"));
    QDir().mkpath(shared);
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), kNobody, kNobody), 0);
    for (const char* name : {"exe", "TABDEF"}) {
        const QString link = shared + QLatin1String(name);
        ASSERT_TRUE(
            QFile::link(name == QLatin1String("exe") ? programFolder : exe("TABDEF"), link));
        ::lchown(QFile::encodeName(link).constData(), kNobody, kNobody);
    }
    options.executablesFolder = shared + QStringLiteral("exe/");
    options.tableDefinitionsFolder = shared + QStringLiteral("TABDEF/");
    updater->setOptions(options);
    const auto contents = [this] {
        QStringList entries;
        QDirIterator found(programFolder,
                           QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QFileInfo entry(found.next());
            entries << entry.filePath() + QLatin1Char(' ') + QString::number(entry.size()) +
                           QLatin1Char(' ') +
                           QString::number(entry.lastModified().toMSecsSinceEpoch());
        }
        entries.sort();
        return entries;
    };
    const QStringList before = contents();

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(frontEnd->history.join('\n').toStdString(),
                HasSubstr("Com os direitos do superusuário, a atualização não usa o que outros "
                          "usuários podem alterar: "));
    EXPECT_THAT(frontEnd->history.join('\n').toStdString(),
                HasSubstr("compartilhada pertence ao usuário nobody"));
    EXPECT_EQ(contents(), before);
}

// A part of a module the catalogue no longer publishes waits for nothing.
TEST_F(UpdaterTest, ARunRemovesThePartsOfModulesNoLongerPublished) {
    start(kContabil);
    installLibraries();
    ASSERT_TRUE(QDir().mkdir(exe(".parciais")));
    QFile::setPermissions(exe(".parciais"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFileBytes(exe(".parciais/retirado.zip"), "parte");
    writeFileBytes(exe(".parciais/retirado.zip.nota"), "Origem=http://servidor/retirado.zip\r\n");

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(exe(".parciais/retirado.zip")));
    EXPECT_FALSE(QFile::exists(exe(".parciais/retirado.zip.nota")));
}

// What the repository holds is checked against what the server publishes:
// a copy that fails is refused, said, and the module fetched from the
// server; a row of another archive is no copy of this one.
TEST_F(UpdaterTest, RepositoryCopiesThatFailTheirChecksAreFetchedFromTheServer) {
    start(kContabil);
    installLibraries();
    const QByteArray published = fileBytes(server->publishedFolder() + "contabil.zip");
    const QByteArray old = fileBytes(exe("contabil.exe"));
    server->publishArchive(QStringLiteral("antigo.zip"), QStringLiteral("contabil.exe"), old);
    QByteArray damaged = published;
    damaged[published.size() / 2] = static_cast<char>(damaged[published.size() / 2] ^ 0x10);
    // The module at the published version, but not of the published size.
    QTemporaryDir unpacked;
    core::extractArchive(server->publishedFolder() + "contabil.zip", unpacked.path());
    server->publishArchive(QStringLiteral("maior.zip"), QStringLiteral("contabil.exe"),
                           fileBytes(unpacked.filePath("contabil.exe")) +
                               QByteArray(100 * 1024, '\0'));
    // Larger than ten times the module's 5000 bytes, and 64 MB more.
    const QByteArray tooLarge((64 << 20) + (64 << 10), 'x');
    const QString setContent = QStringLiteral("UPDATE ATUALIZACAO SET ARQUIVOSALVO = ? WHERE "
                                              "ARQUIVO = 'contabil.exe'");
    struct Case {
        const char* name;
        QString sql;
        QByteArray value;
        bool serverTellsLength;
        const char* refusal; // nullptr: not taken for a copy
    };
    const std::vector<Case> cases{
        {"mais longa", setContent, published + "x", true, "e o servidor de download publica"},
        {"danificada", setContent, damaged, true, "danificado"},
        {"de outra versão", setContent, fileBytes(server->publishedFolder() + "antigo.zip"), false,
         "tem a versão 8.4.12.2"},
        {"de outro tamanho", setContent, fileBytes(server->publishedFolder() + "maior.zip"), false,
         "KB, e o catálogo publica 4.88 KB"},
        {"grande demais", setContent, tooLarge, false, "mais do que o módulo pode ter"},
        {"de outro arquivo",
         QStringLiteral("UPDATE ATUALIZACAO SET NOMEARQSALVO = 'outro' WHERE ARQUIVO = "
                        "'contabil.exe'"),
         {},
         true,
         nullptr},
    };
    updateAndPutTheOldModuleBack();
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        changeRepository(example.sql, example.value.isNull()
                                          ? std::vector<core::SqlValue>{}
                                          : std::vector<core::SqlValue>{example.value});
        writeFileBytes(exe("contabil.exe"), old);
        makeUpdater();
        if (!example.serverTellsLength) {
            // The modules by FTP, and no answer from the HTTP server.
            config.primaryServer.httpBaseUrl = QStringLiteral("http://127.0.0.1:9/web/");
            options.ftp = true;
            updater->setOptions(options);
        }
        const qsizetype served = server->requests().size();

        updater->VerificaAtualizacao(true);

        EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
        EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
        EXPECT_THAT(requestsSince(served), HasSubstr("contabil.zip"));
        const std::string history = frontEnd->history.join('\n').toStdString();
        EXPECT_THAT(history, Not(HasSubstr("obtido do repositório local")));
        if (example.refusal) {
            EXPECT_THAT(history, HasSubstr("Módulo contabil.exe: cópia do repositório local "
                                           "recusada: "));
            EXPECT_THAT(history, HasSubstr(example.refusal));
            // The refused copy went, and the run stored the server's in its
            // place: the next workstation takes that one.
            QBuffer stored;
            stored.open(QIODevice::WriteOnly);
            repository->dm().open();
            EXPECT_TRUE(core::RepositoryContents(repository->dm().connection())
                            .writeStoredFile(QStringLiteral("contabil.exe"), 84123,
                                             QStringLiteral("contabil.zip"), stored,
                                             [](qint64) {}));
            EXPECT_EQ(stored.data(), published);
        } else {
            EXPECT_THAT(history, Not(HasSubstr("recusada")));
        }
        EXPECT_GT(updater->moduleBytes().internet, 0);
        EXPECT_THAT(leftovers(), testing::IsEmpty());
    }
}

// Something planted where the shared folder's lock file goes does not lock
// every later check out: the check goes on without the lock.
TEST_F(UpdaterTest, AnUnusableLockFileLocksNoCheckOut) {
    start(kContabil);
    installLibraries();
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(exe("TABDEF/atualizador_verificacao.lck")).constData(), 0600),
        0);
    updater->VerificaAtualizacao(true);
    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
}

// A file the catalogue publishes twice is stored once, as its first row
// describes it, and the history says which.
TEST_F(UpdaterTest, AFileTheCatalogueRepeatsIsStoredOnce) {
    start(kContabil);
    installLibraries();
    server->publishArchive(
        QStringLiteral("versao.zip"), QStringLiteral("VERSAO.XML"),
        catalogueWith(server->publishedFolder(),
                      "<ROW ARQUIVO=\"CONTABIL.EXE\" DESCRICAO=\"x\" VERSAO=\"99\" "
                      "VERSAOSTR=\"99\" TAMANHO=\"1\" ESTADO=\"XX\"/>\n"));

    updater->VerificaAtualizacao(true);

    EXPECT_THAT(frontEnd->history,
                Contains(QStringLiteral("O catálogo publica mais de uma vez CONTABIL.EXE; só o "
                                        "primeiro registro de cada um vai para o repositório.")));
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    repository->dm().open();
    QStringList stored;
    for (const core::StoredFile& file :
         core::RepositoryContents(repository->dm().connection()).list())
        stored << file.arquivo + QLatin1Char(' ') + file.versao;
    EXPECT_THAT(stored, Contains(QStringLiteral("contabil.exe 84123")));
    EXPECT_THAT(stored.filter(QStringLiteral("contabil"), Qt::CaseInsensitive).size(), 1);
}

// A check that waits for another workstation's check of the shared folder
// past its limit ends with its own words, and leaves the folder as it was.
TEST_F(UpdaterTest, ACheckThatWaitsTooLongForTheFolderLeavesTheCatalogueAsItWas) {
    start(kContabil);
    installLibraries();
    core::extractArchive(server->publishedFolder() + "versao.zip", programFolder + "TABDEF/");
    const QByteArray previous = fileBytes(exe("TABDEF/VERSAO.XML"));
    const auto held = platform::FolderLock::acquire(exe("TABDEF/atualizador_verificacao.lck"),
                                                    std::chrono::milliseconds(0));
    ASSERT_TRUE(held);
    config.catalogueLockWait = std::chrono::seconds(1);

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(frontEnd->history,
                Contains(QStringLiteral("Erro: Não foi possível reservar a pasta %1 para receber "
                                        "o catálogo de versões: outra verificação de atualizações "
                                        "a está usando há mais de 1 segundo.")
                             .arg(exe("TABDEF/"))));
    EXPECT_EQ(fileBytes(exe("TABDEF/VERSAO.XML")), previous);
    EXPECT_FALSE(QFileInfo::exists(exe("TABDEF/versao.xml_old")));
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.2"));
}

// A table-definitions folder inside the executables folder (the folder
// choices "Servidor" and "Outros") belongs to the installation too: a module
// archive writes nothing into it, in any letter case.
TEST_F(UpdaterTest, ArchivesWriteNothingIntoATableDefinitionsFolderInsideTheExecutables) {
    start(kContabil);
    installLibraries();
    QTemporaryDir published;
    core::extractArchive(server->publishedFolder() + "contabil.zip", published.path());
    const QByteArray oldContabil = fileBytes(exe("contabil.exe"));
    ASSERT_TRUE(QDir().mkpath(exe("dados/tabelas")));
    options.tableDefinitionsFolder = exe("dados/tabelas/");
    updater->setOptions(options);
    server->publishArchive(
        QStringLiteral("contabil.zip"),
        {{QStringLiteral("contabil.exe"), fileBytes(published.filePath("contabil.exe"))},
         {QStringLiteral("DADOS/tabelas/novo.txt"), "do servidor"}});

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(frontEnd->history.join('\n').toStdString(),
                HasSubstr("contém DADOS/tabelas/novo.txt"));
    EXPECT_FALSE(QFileInfo::exists(exe("dados/tabelas/novo.txt")));
    EXPECT_FALSE(QFileInfo::exists(exe("DADOS")));
    EXPECT_EQ(fileBytes(exe("contabil.exe")), oldContabil);
}

// A check killed while it unpacked the catalogue left its temporary; the next
// check, holding the folder, clears it.
TEST_F(UpdaterTest, ACheckClearsWhatAKilledOneLeftInTheCatalogueFolder) {
    start(kContabil);
    installLibraries();
    const QString left = exe("TABDEF/.VERSAO.XML.atualizador-novo-Ab12Cd");
    writeFileBytes(left, "<DATAPACKET");
    updater->VerificaAtualizacao(true);
    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(left));
}

} // namespace
