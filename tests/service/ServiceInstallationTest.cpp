// The whole chain of "&Instalar Agendamento" as "Serviço": the batch files,
// our command interpreter, the service program registering itself, and the
// service manager (a stand-in that records what it was asked).

#include "core/schedule/ScheduleInstaller.h"
#include "core/schedule/ScheduleTesting.h"
#include "platform/Autostart.h"
#include "platform/ServiceControl.h"
#include "support/FileContents.h"
#include "support/ServiceStandIns.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using core::ScheduleInstallation;

TEST(ServiceInstallationTest, TheServiceProgramRegistersAndRemovesItsUnit) {
    testing_support::TestEnvironment base;
    const QString folder = base.path(QStringLiteral("programa com brancos")) + QLatin1Char('/');
    QDir().mkpath(folder);
    platform::OverriddenEnvironment environment(base);
    environment.setProgramFolder(folder);
    environment.setProgramFilePath(folder + QStringLiteral("download"));
    testing_support::ServiceStandIns standIns(folder);
    QFile::remove(standIns.serviceProgram());
    ASSERT_TRUE(QFile::copy(QStringLiteral(SERVICE_PROGRAM), standIns.serviceProgram()));
    QTemporaryDir units;
    qputenv("VELT_UNIDADES_SERVICO", QFile::encodeName(units.path()));
    const auto autostart = platform::createFolderAutostart(base.path(QStringLiteral("autostart")));
    const auto services = platform::createSystemServiceControl();
    const auto detected = [&] {
        return core::detectScheduleInstallation(*services, *autostart,
                                                environment.programFilePath());
    };
    schedule_testing::HeadlessBatchRunner runner(folder);
    schedule_testing::RecordingNotifier notifier;
    core::ScheduleInstaller installer(environment, *autostart, runner, notifier);

    EXPECT_TRUE(installer.install(ScheduleInstallation::Service))
        << runner.outputs.join(u'\n').toStdString();
    EXPECT_TRUE(notifier.notices.isEmpty());
    const QByteArray unit =
        testing_support::fileBytes(units.filePath(QStringLiteral("DOWNLOAD_VELT8_SV.service")));
    const QByteArray command =
        "ExecStart=\"" + QFile::encodeName(folder) + "DOWNLOAD_VELT8_SV\" \"/EXECUTAR\"\n";
    EXPECT_TRUE(unit.contains(command)) << unit.toStdString();
    EXPECT_EQ(standIns.systemctlCalls(),
              QStringList({QStringLiteral("daemon-reload"),
                           QStringLiteral("enable DOWNLOAD_VELT8_SV.service"),
                           QStringLiteral("start DOWNLOAD_VELT8_SV")}));
    EXPECT_EQ(detected(), ScheduleInstallation::Service);

    EXPECT_TRUE(installer.uninstall(ScheduleInstallation::Service));
    EXPECT_FALSE(QFile::exists(units.filePath(QStringLiteral("DOWNLOAD_VELT8_SV.service"))));
    EXPECT_EQ(standIns.systemctlCalls().mid(3),
              QStringList({QStringLiteral("stop DOWNLOAD_VELT8_SV"),
                           QStringLiteral("disable DOWNLOAD_VELT8_SV.service"),
                           QStringLiteral("daemon-reload")}));
    EXPECT_EQ(detected(), ScheduleInstallation::None);
    qunsetenv("VELT_UNIDADES_SERVICO");
}

} // namespace
