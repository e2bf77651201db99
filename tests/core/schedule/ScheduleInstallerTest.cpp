#include "core/schedule/ScheduleInstaller.h"

#include "ScheduleTesting.h"
#include "core/support/Error.h"
#include "platform/RegistryStore.h"
#include "support/FileContents.h"
#include "support/ServiceStandIns.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using core::ScheduleInstallation;
using platform::RegistryHive;
using schedule_testing::HeadlessBatchRunner;
using schedule_testing::RecordingNotifier;

const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kServiceKey =
    QStringLiteral("SYSTEM\\CurrentControlSet\\services\\Download_VELT8_Sv");

QString folderNamed(const testing_support::TestEnvironment& env, const QString& name) {
    QDir().mkpath(env.path(name));
    return env.path(name) + QLatin1Char('/');
}

// A program folder with the stand-ins, the registry files beside it, and
// the installer over them.
struct Installation {
    explicit Installation(const QString& folderName = QStringLiteral("programa"),
                          const QString& machineFile = QStringLiteral("hklm.ini"))
        : environment(env)
        , folder(folderNamed(env, folderName))
        , registry(platform::createFileRegistry(env.path(QStringLiteral("hkcu.ini")),
                                                env.path(machineFile)))
        , standIns(folder)
        , runner(folder)
        , installer(environment, *registry, runner, notifier) {
        environment.setProgramFolder(folder);
        environment.setProgramFilePath(folder + QStringLiteral("download"));
    }

    std::optional<QVariant> machineValue(const QString& key, const QString& name) const {
        return registry->value(RegistryHive::LocalMachine, key, name);
    }
    bool batchFilesLeft() const {
        return !QDir(folder).entryList({QStringLiteral("*.bat")}).isEmpty();
    }

    testing_support::TestEnvironment env;
    platform::OverriddenEnvironment environment;
    QString folder;
    std::unique_ptr<platform::RegistryStore> registry;
    testing_support::ServiceStandIns standIns;
    HeadlessBatchRunner runner;
    RecordingNotifier notifier;
    core::ScheduleInstaller installer;
};

TEST(ScheduleInstaller, TheApplicationIsTheUpdaterStartedForEveryUser) {
    Installation installation;
    EXPECT_TRUE(installation.installer.install(ScheduleInstallation::Application));
    EXPECT_EQ(installation.machineValue(kRunKey, QStringLiteral("Download_VELT8")),
              QVariant(installation.folder + QStringLiteral("download")));
    EXPECT_EQ(core::detectScheduleInstallation(*installation.registry),
              ScheduleInstallation::Application);

    EXPECT_TRUE(installation.installer.uninstall(ScheduleInstallation::Application));
    EXPECT_FALSE(installation.machineValue(kRunKey, QStringLiteral("Download_VELT8")));
    EXPECT_EQ(core::detectScheduleInstallation(*installation.registry), ScheduleInstallation::None);

    // A value already there is kept.
    installation.registry->setValue(RegistryHive::LocalMachine, kRunKey,
                                    QStringLiteral("Download_VELT8"), QStringLiteral("/outro"));
    EXPECT_TRUE(installation.installer.install(ScheduleInstallation::Application));
    EXPECT_EQ(installation.machineValue(kRunKey, QStringLiteral("Download_VELT8")),
              QVariant(QStringLiteral("/outro")));
    EXPECT_TRUE(installation.notifier.notices.isEmpty());
    EXPECT_TRUE(installation.standIns.serviceProgramCalls().isEmpty());
}

TEST(ScheduleInstaller, AMachineRegistryThatCannotBeWrittenStopsTheApplicationInstall) {
    // The machine's hive lies under a regular file: it can be neither read
    // nor written.
    Installation installation(QStringLiteral("programa"), QStringLiteral("arquivo/hklm.ini"));
    testing_support::writeFileBytes(installation.env.path(QStringLiteral("arquivo")), "x");
    try {
        installation.installer.install(ScheduleInstallation::Application);
        FAIL() << "no error";
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Não foi possível gravar o valor \"Download_VELT8\" na chave "
                                 "\"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\"
                                 "CurrentVersion\\Run\" do registro do sistema."));
    }
    EXPECT_TRUE(installation.installer.uninstall(ScheduleInstallation::Application));
}

struct ServiceCase {
    const char* name;
    int programExit;
    int systemctlExit;
    bool done;
    QStringList messages;
};

const QString kInstallFailed =
    QStringLiteral("Ocorreram problemas e o agendamento como serviço não pode ser instalado!");
const QString kUninstallFailed =
    QStringLiteral("Ocorreram problemas e o agendamento como serviço não pode ser desinstalado!");

TEST(ScheduleInstaller, TheServiceIsInstalledWhenItStarts) {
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
         {QStringLiteral("Serviço não pode ser iniciado com êxito!"), kInstallFailed}},
        {"serviço desconhecido",
         1,
         5,
         false,
         {QStringLiteral("Serviço não pode ser instalado com êxito!"),
          QStringLiteral("Serviço não pode ser iniciado com êxito!"), kInstallFailed}},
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
        EXPECT_EQ(installation.standIns.serviceProgramCalls(), QStringList{"/INSTALL"});
        EXPECT_EQ(installation.standIns.systemctlCalls(), QStringList{"start DOWNLOAD_VELT8_SV"});
        EXPECT_FALSE(installation.batchFilesLeft());
        EXPECT_EQ(core::detectScheduleInstallation(*installation.registry),
                  service.done ? ScheduleInstallation::Service : ScheduleInstallation::None);
        if (service.done) {
            EXPECT_EQ(installation.machineValue(kServiceKey, QStringLiteral("Description")),
                      QVariant(QStringLiteral("Utilitário de Download (Serviço) - VELT 8.0")));
        }
    }
}

TEST(ScheduleInstaller, TheServiceIsRemovedWhenItUninstalledEvenIfItWasNotRunning) {
    const ServiceCase cases[] = {
        {"tudo certo", 0, 0, true, {}},
        {"parada falha",
         0,
         2,
         true,
         {QStringLiteral("Serviço não pode ser finalizado com êxito!")}},
        {"desinstalação falha",
         1,
         0,
         false,
         {QStringLiteral("Serviço não pode ser desinstalado com êxito!"), kUninstallFailed}},
    };
    for (const ServiceCase& service : cases) {
        SCOPED_TRACE(service.name);
        Installation installation;
        installation.registry->setValue(RegistryHive::LocalMachine, kServiceKey,
                                        QStringLiteral("Description"), QStringLiteral("x"));
        installation.standIns.setServiceProgramExit(QStringLiteral("/UNINSTALL"),
                                                    service.programExit);
        installation.standIns.setSystemctlExit(QStringLiteral("stop"), service.systemctlExit);

        EXPECT_EQ(installation.installer.uninstall(ScheduleInstallation::Service), service.done);
        EXPECT_EQ(installation.notifier.texts(), service.messages);
        EXPECT_EQ(installation.standIns.systemctlCalls(), QStringList{"stop DOWNLOAD_VELT8_SV"});
        EXPECT_EQ(installation.standIns.serviceProgramCalls(), QStringList{"/UNINSTALL"});
        EXPECT_FALSE(installation.batchFilesLeft());
        EXPECT_EQ(core::serviceKeyExists(*installation.registry), !service.done);
    }
}

TEST(ScheduleInstaller, WithoutTheServiceProgramNothingIsRun) {
    for (const bool install : {true, false}) {
        Installation installation;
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
    ASSERT_EQ(installation.runner.outputs.size(), 2);
    EXPECT_TRUE(installation.runner.outputs[0].contains(
        QStringLiteral("!!!  Operacao concluida com exito  !!!")));
}

// The folder's name reaches cmd as it is, whatever it holds that cmd reads
// as syntax outside quotes: the service program of that very folder runs.
TEST(ScheduleInstaller, FolderNamesWithSignsCmdReadsRunTheirOwnServiceProgram) {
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
    for (const char* name : {"a\"b", "a\\b", "VELT!", "Łódź"}) {
        for (const bool install : {true, false}) {
            SCOPED_TRACE(std::string(name) + (install ? " instalar" : " desinstalar"));
            Installation installation(QString::fromUtf8(name));
            installation.registry->setValue(RegistryHive::LocalMachine, kServiceKey,
                                            QStringLiteral("Description"), QStringLiteral("x"));
            try {
                if (install)
                    installation.installer.install(ScheduleInstallation::Service);
                else
                    installation.installer.uninstall(ScheduleInstallation::Service);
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
            EXPECT_TRUE(core::serviceKeyExists(*installation.registry));
        }
    }
}

// An interpreter that cannot be started ran nothing: no success is made up.
TEST(ScheduleInstaller, WithoutTheInterpreterTheServiceIsNotInstalled) {
    Installation installation;
    QFile::remove(installation.folder + QLatin1String(platform::kCommandInterpreterProgram));
    EXPECT_FALSE(installation.installer.install(ScheduleInstallation::Service));
    EXPECT_EQ(installation.notifier.texts(),
              QStringList({QStringLiteral("Ocorreram problemas!"),
                           QStringLiteral("Ocorreram problemas!"), kInstallFailed}));
    EXPECT_TRUE(installation.standIns.serviceProgramCalls().isEmpty());
    EXPECT_FALSE(core::serviceKeyExists(*installation.registry));
}

} // namespace
