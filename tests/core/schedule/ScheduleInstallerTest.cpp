/*
 * Exercises ScheduleInstaller installing and removing the updater's schedule either as an
 * autostart entry or as a service. Each Installation builds a fresh program folder and points the
 * overridden environment's program folder and path into it. It wires the installer to a
 * folder-based autostart, a headless batch runner and a notifier that records its notices.
 * ServiceStandIns places the service program and systemctl that the tests set exit codes for and
 * read calls from. Each test drives install or uninstall, then checks the return value, the notice
 * texts in order, which programs ran, that no .bat file is left and what
 * detectScheduleInstallation reports.
 */
#include "core/schedule/ScheduleInstaller.h"

#include "ScheduleTesting.h"
#include "core/support/Error.h"
#include "platform/Autostart.h"
#include "platform/ServiceControl.h"
#include "support/ChannelFolder.h"
#include "support/FileContents.h"
#include "support/ServiceStandIns.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using core::ScheduleInstallation;
using schedule_testing::HeadlessBatchRunner;
using schedule_testing::RecordingNotifier;

// Creates the folder under the test environment and returns its path with a trailing slash, so
// callers append file names directly.
QString folderNamed(const testing_support::TestEnvironment& env, const QString& name) {
    QDir().mkpath(env.path(name));
    return env.path(name) + QLatin1Char('/');
}

// A program folder with the stand-ins, the machine's autostart entries in a
// temporary folder, and the installer over them.
struct Installation {
    // env is declared first so it exists before the members built from it; the program folder and
    // path are overridden in the body, after the installer has been constructed.
    explicit Installation(const QString& folderName = QStringLiteral("programa"))
        : environment(env)
        , folder(folderNamed(env, folderName))
        , autostart(platform::createFolderAutostart(env.path(QStringLiteral("autostart"))))
        , standIns(folder)
        , services(platform::createSystemServiceControl())
        , runner(folder)
        , installer(environment, *autostart, runner, notifier) {
        environment.setProgramFolder(folder);
        environment.setProgramFilePath(folder + QStringLiteral("download"));
    }

    // Detects through the service control from createSystemServiceControl and the overridden
    // program path, as the installer's effects would be seen afterwards.
    ScheduleInstallation detected() const {
        return core::detectScheduleInstallation(*services, *autostart,
                                                environment.programFilePath());
    }
    // Any .bat file left in the program folder means the installer did not remove the batch files
    // it wrote.
    bool batchFilesLeft() const {
        return !QDir(folder).entryList({QStringLiteral("*.bat")}).isEmpty();
    }
    QString autostartFolder() const { return env.path(QStringLiteral("autostart")); }

    testing_support::TestEnvironment env;
    platform::OverriddenEnvironment environment;
    QString folder;
    std::unique_ptr<platform::Autostart> autostart;
    testing_support::ServiceStandIns standIns;
    std::unique_ptr<platform::ServiceControl> services;
    HeadlessBatchRunner runner;
    RecordingNotifier notifier;
    core::ScheduleInstaller installer;
};

// Returns the message of a core::Error the action throws, or an empty string when it throws none;
// other exceptions propagate.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::Error& error) {
        return error.message();
    }
    return QString();
}

TEST(ScheduleInstaller, TheApplicationIsTheUpdaterStartedForEveryUser) {
    Installation installation;
    // Installing as an application writes an entry starting folder + download and involves no
    // service program.
    EXPECT_TRUE(installation.installer.install(ScheduleInstallation::Application));
    EXPECT_TRUE(installation.autostart->starts(installation.folder + QStringLiteral("download")));
    EXPECT_EQ(installation.detected(), ScheduleInstallation::Application);

    EXPECT_TRUE(installation.installer.uninstall(ScheduleInstallation::Application));
    EXPECT_EQ(installation.detected(), ScheduleInstallation::None);
    EXPECT_TRUE(QDir(installation.autostartFolder()).isEmpty());
    EXPECT_TRUE(installation.notifier.notices.isEmpty());
    EXPECT_TRUE(installation.standIns.serviceProgramCalls().isEmpty());
}

// What an entry cannot be written or removed for is said, and nothing is
// left half done.
TEST(ScheduleInstaller, AnAutostartEntryThatCannotBeChangedIsReported) {
    // The percent sign in the folder name makes the program path unusable in an autostart entry,
    // so install throws naming the full path.
    Installation installation(QStringLiteral("100% VELT"));
    const QString program = installation.folder + QStringLiteral("download");
    EXPECT_EQ(errorOf([&] { installation.installer.install(ScheduleInstallation::Application); }),
              QStringLiteral("O agendamento como aplicação não pode ser instalado: o caminho do "
                             "atualizador (%1) tem um sinal de porcentagem ou um caractere de "
                             "controle, que a entrada de início automático não comporta.")
                  .arg(program));

    Installation linked;
    const QString entry = linked.autostart->entryOf(linked.environment.programFilePath());
    QDir().mkpath(linked.autostartFolder());
    // A symbolic link where the entry file goes must make both install and uninstall throw, naming
    // the entry, without following or replacing the link.
    QFile::link(linked.env.path(QStringLiteral("alvo")), entry);
    for (const bool install : {true, false}) {
        EXPECT_EQ(errorOf([&] {
                      install ? linked.installer.install(ScheduleInstallation::Application)
                              : linked.installer.uninstall(ScheduleInstallation::Application);
                  }),
                  QStringLiteral("O agendamento como aplicação não pode ser %1: %2 não é um "
                                 "arquivo comum (um link ou uma pasta em seu lugar não é seguido "
                                 "nem substituído).")
                      .arg(install ? QStringLiteral("instalado") : QStringLiteral("desinstalado"),
                           entry));
    }

    Installation open;
    QDir().mkpath(open.autostartFolder());
    // The autostart folder is writable by others, so install refuses it and writes no entry.
    QFile::setPermissions(open.autostartFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner |
                                                      QFileDevice::WriteOther);
    EXPECT_EQ(errorOf([&] { open.installer.install(ScheduleInstallation::Application); }),
              QStringLiteral("O agendamento como aplicação não pode ser instalado: a pasta %1 "
                             "pode ser alterada por outros usuários.")
                  .arg(open.autostartFolder()));
    EXPECT_TRUE(QDir(open.autostartFolder()).isEmpty());
}

// An ordinary user: the machine's folder can be read, not written.
TEST(ScheduleInstaller, OnlyTheAdministratorMayChangeTheMachinesAutostart) {
    Installation installation;
    const QString entry =
        installation.autostart->entryOf(installation.environment.programFilePath());
    ASSERT_TRUE(installation.installer.install(ScheduleInstallation::Application));
    const QByteArray written = testing_support::fileBytes(entry);
    // Others need read and search rights on the test directory to reach the autostart folder as
    // another user.
    QFile::setPermissions(installation.env.path(QString()),
                          QFile::permissions(installation.env.path(QString())) |
                              QFileDevice::ExeOther | QFileDevice::ReadOther);
    // No write bit for anyone, so an ordinary user can neither create nor delete an entry there.
    QFile::setPermissions(installation.autostartFolder(),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                              QFileDevice::ExeOther);
    {
        // The denied uninstall names the entry and who may remove it, and the entry's bytes are
        // unchanged afterwards.
        const testing_support::AsAnotherUser ordinary;
        EXPECT_EQ(
            errorOf([&] { installation.installer.uninstall(ScheduleInstallation::Application); }),
            QStringLiteral("Não foi possível apagar o início automático %1: acesso negado. Só "
                           "o administrador do sistema (root) pode desinstalar o agendamento "
                           "como aplicação.")
                .arg(entry));
    }
    EXPECT_EQ(testing_support::fileBytes(entry), written);
    // Removed as the owning user, so the second block checks a denied write where no entry exists.
    QFile::remove(entry);
    {
        const testing_support::AsAnotherUser ordinary;
        EXPECT_EQ(
            errorOf([&] { installation.installer.install(ScheduleInstallation::Application); }),
            QStringLiteral("Não foi possível gravar o início automático %1: acesso negado. Só "
                           "o administrador do sistema (root) pode instalar o agendamento "
                           "como aplicação.")
                .arg(entry));
    }
    // Neither denied step left a file behind.
    EXPECT_TRUE(QDir(installation.autostartFolder()).isEmpty());
}

// One service scenario: exit codes for the service program step and the systemctl step, whether
// the call returns success, and the notice texts expected in order.
struct ServiceCase {
    const char* name;
    int programExit;
    int systemctlExit;
    bool done;
    QStringList messages;
};

// Summary box that follows the step boxes when the service install as a whole fails.
const QString kInstallFailed =
    QStringLiteral("Ocorreram problemas e o agendamento como serviço não pode ser instalado!");
const QString kUninstallFailed =
    QStringLiteral("Ocorreram problemas e o agendamento como serviço não pode ser desinstalado!");
// What NET says when the service manager refuses and when it knows no
// such service.
const QString kStartRefused = QStringLiteral("O serviço DOWNLOAD_VELT8_SV não pôde ser iniciado.");
// The cases pair this text with systemctl exiting 5, and kStartRefused with exit 1 on start.
const QString kUnknownService =
    QStringLiteral("O nome de serviço é inválido.\rObtenha mais ajuda digitando NET HELPMSG 2185.");

TEST(ScheduleInstaller, TheServiceIsInstalledWhenItStarts) {
    // Success follows the start step alone: a failed install step with a good start still returns
    // true with one box, and a failed start returns false with the install summary last.
    const ServiceCase cases[] = {
        {"tudo certo", 0, 0, true, {}},
        {"instalação falha, início certo",
         1,
         0,
         true,
         {QStringLiteral("Serviço não pode ser instalado com êxito!")}},
        {"início falha",
         0,
         1,
         false,
         {QStringLiteral("Serviço não pode ser iniciado com êxito!\r\r") + kStartRefused,
          kInstallFailed}},
        {"serviço desconhecido",
         1,
         5,
         false,
         {QStringLiteral("Serviço não pode ser instalado com êxito!"),
          QStringLiteral("Serviço não pode ser iniciado com êxito!\r\r") + kUnknownService,
          kInstallFailed}},
    };
    for (const ServiceCase& service : cases) {
        SCOPED_TRACE(service.name);
        Installation installation;
        installation.standIns.setServiceProgramExit(QStringLiteral("/INSTALL"),
                                                    service.programExit);
        installation.standIns.setSystemctlExit(QStringLiteral("start"), service.systemctlExit);

        EXPECT_EQ(installation.installer.install(ScheduleInstallation::Service), service.done);
        EXPECT_EQ(installation.notifier.texts(), service.messages);
        for (const core::Notice& notice : installation.notifier.notices)
            EXPECT_FALSE(notice.owned);
        // Each case runs the service program once with /INSTALL and systemctl once to start,
        // whatever failed before.
        EXPECT_EQ(installation.standIns.serviceProgramCalls(), QStringList{"/INSTALL"});
        EXPECT_EQ(installation.standIns.systemctlCalls(), QStringList{"start DOWNLOAD_VELT8_SV"});
        EXPECT_FALSE(installation.batchFilesLeft());
        // A service that registered itself is installed, started or not.
        EXPECT_EQ(installation.detected(), service.programExit == 0 ? ScheduleInstallation::Service
                                                                    : ScheduleInstallation::None);
    }
}

TEST(ScheduleInstaller, TheServiceIsRemovedWhenItUninstalledEvenIfItWasNotRunning) {
    // Success follows the uninstall step alone: a failed stop is only reported and the call still
    // returns true.
    const ServiceCase cases[] = {
        {"tudo certo", 0, 0, true, {}},
        {"parada falha",
         0,
         2,
         true,
         {QStringLiteral("Serviço não pode ser finalizado com êxito!\r\rO serviço "
                         "DOWNLOAD_VELT8_SV não pôde ser finalizado.")}},
        {"desinstalação falha",
         1,
         0,
         false,
         {QStringLiteral("Serviço não pode ser desinstalado com êxito!"), kUninstallFailed}},
    };
    for (const ServiceCase& service : cases) {
        SCOPED_TRACE(service.name);
        Installation installation;
        installation.standIns.setInstalled(true);
        installation.standIns.setServiceProgramExit(QStringLiteral("/UNINSTALL"),
                                                    service.programExit);
        installation.standIns.setSystemctlExit(QStringLiteral("stop"), service.systemctlExit);

        EXPECT_EQ(installation.installer.uninstall(ScheduleInstallation::Service), service.done);
        EXPECT_EQ(installation.notifier.texts(), service.messages);
        EXPECT_EQ(installation.standIns.systemctlCalls(), QStringList{"stop DOWNLOAD_VELT8_SV"});
        EXPECT_EQ(installation.standIns.serviceProgramCalls(), QStringList{"/UNINSTALL"});
        EXPECT_FALSE(installation.batchFilesLeft());
        // The service stays detected only when the uninstall step failed.
        EXPECT_EQ(installation.detected(),
                  service.done ? ScheduleInstallation::None : ScheduleInstallation::Service);
    }
}

// The service program says why it could not install or remove the service
// (in UTF-8, on its errors): the box that reports the step says it too.
TEST(ScheduleInstaller, TheServiceProgramsReasonIsInTheBoxOfItsStep) {
    // The shell script that replaces the service program prints this on stderr and exits 1, so the
    // text must reach the box of its own step.
    const QString reason =
        QStringLiteral("Nenhum gerenciador de serviços (systemd) está em execução neste sistema.");
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "instalação" : "desinstalação");
        Installation installation;
        // Exit 5 on both start and stop gives the unknown-service text in the neighbouring box.
        installation.standIns.setSystemctlExit(QStringLiteral("start"), 5);
        installation.standIns.setSystemctlExit(QStringLiteral("stop"), 5);
        testing_support::writeFileBytes(installation.standIns.serviceProgram(),
                                        "#!/bin/sh\necho '" + reason.toUtf8() + "' >&2\nexit 1\n");
        const bool done = install ? installation.installer.install(ScheduleInstallation::Service)
                                  : installation.installer.uninstall(ScheduleInstallation::Service);
        EXPECT_FALSE(done);
        const QStringList texts = installation.notifier.texts();
        // Install reports install with reason, then start, then summary; uninstall reports stop,
        // then uninstall with reason, then summary.
        if (install) {
            EXPECT_EQ(texts, QStringList({QStringLiteral("Serviço não pode ser instalado com "
                                                         "êxito!\r\r") +
                                              reason,
                                          QStringLiteral("Serviço não pode ser iniciado com "
                                                         "êxito!\r\r") +
                                              kUnknownService,
                                          kInstallFailed}));
        } else {
            EXPECT_EQ(texts, QStringList({QStringLiteral("Serviço não pode ser finalizado com "
                                                         "êxito!\r\r") +
                                              kUnknownService,
                                          QStringLiteral("Serviço não pode ser desinstalado com "
                                                         "êxito!\r\r") +
                                              reason,
                                          kUninstallFailed}));
        }
    }
}

// Without a service manager every step of the batch files would fail, each
// with a box: one box says what is missing and what to do, and nothing runs.
TEST(ScheduleInstaller, WithoutAServiceManagerOneBoxSaysWhatToDo) {
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "instalação" : "desinstalação");
        Installation installation;
        // With no service manager detected up front, one explanatory box replaces all step boxes
        // and the service program never runs.
        installation.standIns.removeServiceManager();
        const bool done = install ? installation.installer.install(ScheduleInstallation::Service)
                                  : installation.installer.uninstall(ScheduleInstallation::Service);
        EXPECT_FALSE(done);
        EXPECT_EQ(installation.notifier.texts(),
                  QStringList(QStringLiteral("Agendamento como serviço não pode ser %1: nenhum "
                                             "gerenciador de serviços (systemd) está em execução "
                                             "neste sistema.\r\rEscolha o agendamento como "
                                             "\"Aplicação\", que o atualizador serve da área de "
                                             "notificação, ou instale o serviço num sistema "
                                             "iniciado pelo systemd.")
                                  .arg(install ? QStringLiteral("instalado")
                                               : QStringLiteral("desinstalado"))));
        EXPECT_TRUE(installation.standIns.serviceProgramCalls().isEmpty());
        EXPECT_FALSE(installation.batchFilesLeft());
    }
}

TEST(ScheduleInstaller, WithoutTheServiceProgramNothingIsRun) {
    for (const bool install : {true, false}) {
        Installation installation;
        // Without the service program file a single warning names it, and systemctl is never
        // called.
        QFile::remove(installation.standIns.serviceProgram());
        const bool done = install ? installation.installer.install(ScheduleInstallation::Service)
                                  : installation.installer.uninstall(ScheduleInstallation::Service);
        EXPECT_FALSE(done);
        ASSERT_EQ(installation.notifier.notices.size(), 1);
        const core::Notice& notice = installation.notifier.notices[0];
        EXPECT_EQ(notice.caption, QStringLiteral("Atenção"));
        EXPECT_EQ(notice.icon, core::NoticeIcon::Warning);
        EXPECT_FALSE(notice.owned);
        EXPECT_EQ(notice.text,
                  QStringLiteral("Agendamento como serviço não pode ser ") +
                      (install ? QStringLiteral("instalado") : QStringLiteral("desinstalado")) +
                      QStringLiteral(".\rArquivo “Download_VELT8_Sv.exe” não foi encontrado!\r\r"
                                     "Para resolver o problema efetue a atualização do "
                                     "“Atualizador VELT (Serviço)” pelo atualizador do sistema."));
        EXPECT_TRUE(installation.standIns.systemctlCalls().isEmpty());
        EXPECT_FALSE(installation.batchFilesLeft());
    }
}

TEST(ScheduleInstaller, AFolderWithBlanksRunsTheServiceProgram) {
    Installation installation(QStringLiteral("Arquivos de Programas/VELT 8"));
    EXPECT_TRUE(installation.installer.install(ScheduleInstallation::Service));
    EXPECT_TRUE(installation.notifier.notices.isEmpty());
    EXPECT_EQ(installation.standIns.serviceProgramCalls(), QStringList{"/INSTALL"});
    // Two batch runs, one per step, and the first output carries the batch file's success banner,
    // so the path with blanks reached the service program.
    ASSERT_EQ(installation.runner.outputs.size(), 2);
    EXPECT_TRUE(installation.runner.outputs[0].contains(
        QStringLiteral("!!!  Operacao concluida com exito  !!!")));
}

// The folder's name reaches cmd as it is, whatever it holds that cmd reads
// as syntax outside quotes: the service program of that very folder runs.
TEST(ScheduleInstaller, FolderNamesWithSignsCmdReadsRunTheirOwnServiceProgram) {
    // Each name holds characters cmd treats as syntax outside quotes (percent, ampersand, caret,
    // pipe, angle brackets, parentheses, semicolon, comma, equals), plus outer blanks and a ç.
    for (const char* name :
         {"VELT ç", " VELT ", "50% VELT", "%d_cam%", "P&D", "a^b", "x|y", "<a> (b); c=d, e"}) {
        SCOPED_TRACE(name);
        Installation installation(QString::fromUtf8(name));
        EXPECT_TRUE(installation.installer.install(ScheduleInstallation::Service));
        EXPECT_TRUE(installation.installer.uninstall(ScheduleInstallation::Service));
        EXPECT_EQ(installation.notifier.texts(), QStringList());
        EXPECT_EQ(installation.standIns.serviceProgramCalls(),
                  QStringList({QStringLiteral("/INSTALL"), QStringLiteral("/UNINSTALL")}));
        EXPECT_FALSE(installation.batchFilesLeft());
    }
}

// A folder that a batch file cannot name is refused before any is written:
// nothing runs and nothing changes.
TEST(ScheduleInstaller, AFolderTheBatchFilesCannotNameIsRefusedBeforeAnyIsWritten) {
    // A double quote, a backslash, an exclamation mark, or the letters of Łódź, unlike the ç
    // accepted above, must be refused with an error whose message begins with the path.
    for (const char* name : {"a\"b", "a\\b", "VELT!", "Łódź"}) {
        for (const bool install : {true, false}) {
            SCOPED_TRACE(std::string(name) + (install ? " instalar" : " desinstalar"));
            Installation installation(QString::fromUtf8(name));
            try {
                if (install)
                    installation.installer.install(ScheduleInstallation::Service);
                else
                    installation.installer.uninstall(ScheduleInstallation::Service);
                // Reached only when no core::Error was thrown.
                ADD_FAILURE() << "no error";
            } catch (const core::Error& error) {
                EXPECT_TRUE(error.message().startsWith(QStringLiteral("O caminho \"") +
                                                       installation.folder))
                    << error.what();
            }
            EXPECT_FALSE(installation.batchFilesLeft());
            EXPECT_TRUE(installation.runner.outputs.isEmpty());
            EXPECT_TRUE(installation.standIns.serviceProgramCalls().isEmpty());
            EXPECT_TRUE(installation.standIns.systemctlCalls().isEmpty());
            EXPECT_EQ(installation.detected(), ScheduleInstallation::None);
        }
    }
}

// As the superuser, nothing of a program folder that others may change runs:
// neither the batch files, nor the interpreter, nor the service program.
TEST(ScheduleInstaller, TheSuperuserRunsNothingOfAFolderOthersMayChange) {
    // The ownership and permission rules under test apply only when running as the superuser.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule applies to the superuser";
    Installation installation;
    ::chmod(QFile::encodeName(installation.folder).constData(), 0777);
    EXPECT_FALSE(installation.installer.install(ScheduleInstallation::Service));
    ASSERT_EQ(installation.notifier.texts().size(), 1);
    EXPECT_TRUE(installation.notifier.texts().at(0).contains(
        QStringLiteral("pode ser alterado por outros usuários")));
    EXPECT_FALSE(installation.batchFilesLeft());
    EXPECT_TRUE(installation.standIns.serviceProgramCalls().isEmpty());
}

// As the superuser, the machine's entry never names a program that an
// ordinary user may replace: every user's session would start it.
TEST(ScheduleInstaller, TheSuperuserStartsNoProgramAUserMayReplaceForEveryUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule applies to the superuser";
    // The uid the cases give ownership to; the expected reasons name it as the user nobody.
    constexpr uid_t kNobody = 65534;
    const struct {
        const char* name;
        // plant changes the fresh program folder before install; reason is a fragment the error
        // message must contain.
        void (*plant)(const QString& folder);
        const char* reason;
    } cases[] = {
        {"a program folder of nobody's",
         [](const QString& folder) {
             ::chown(QFile::encodeName(folder).constData(), kNobody, kNobody);
         },
         "programa pertence ao usuário nobody"},
        {"a program of nobody's",
         [](const QString& folder) {
             // The program file must exist before its owner can be changed.
             testing_support::writeFileBytes(folder + QStringLiteral("download"), "#!/bin/sh\n");
             ::chown(QFile::encodeName(folder + QStringLiteral("download")).constData(), kNobody,
                     kNobody);
         },
         "download pertence ao usuário nobody"},
        {"a program folder a group may write",
         [](const QString& folder) { ::chmod(QFile::encodeName(folder).constData(), 0775); },
         "pode ser alterado por outros usuários"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Installation installation;
        example.plant(installation.folder);
        // Every case must throw before an entry is written, so the autostart folder stays empty
        // and nothing is detected.
        const QString error =
            errorOf([&] { installation.installer.install(ScheduleInstallation::Application); });
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("O agendamento como aplicação não pode ser instalado: ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(example.reason))) << error.toStdString();
        EXPECT_TRUE(QDir(installation.autostartFolder()).isEmpty());
        EXPECT_EQ(installation.detected(), ScheduleInstallation::None);
    }
}

// An interpreter that cannot be started ran nothing: no success is made up.
TEST(ScheduleInstaller, WithoutTheInterpreterTheServiceIsNotInstalled) {
    Installation installation;
    // With the interpreter gone, each of the two batch steps gets a generic box, then comes the
    // summary; the service program never ran, so nothing is detected.
    QFile::remove(installation.folder + QLatin1String(platform::kCommandInterpreterProgram));
    EXPECT_FALSE(installation.installer.install(ScheduleInstallation::Service));
    EXPECT_EQ(installation.notifier.texts(),
              QStringList({QStringLiteral("Ocorreram problemas!"),
                           QStringLiteral("Ocorreram problemas!"), kInstallFailed}));
    EXPECT_TRUE(installation.standIns.serviceProgramCalls().isEmpty());
    EXPECT_EQ(installation.detected(), ScheduleInstallation::None);
}

} // namespace
