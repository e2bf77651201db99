/*
 * Checks how detectScheduleInstallation ranks what it finds, and the per-user autostart helpers.
 * Detection looks at the service control and the autostart entries. It gives None when neither
 * names this program, Application when an entry starts this program's own path, and Service once
 * the service reports installed, even with the entry still present. The registry test uses
 * file-backed hives to show that hasPerUserAutostart and removePerUserAutostart touch only the
 * current user's Run value.
 */
#include "core/schedule/ScheduleInstallation.h"

#include "platform/Autostart.h"
#include "platform/RegistryStore.h"
#include "platform/ServiceControl.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using core::ScheduleInstallation;
using platform::RegistryHive;

// Reports only DOWNLOAD_VELT8_SV as installed, and only once installed is set; start and stop
// always answer Done.
struct StandInServices : platform::ServiceControl {
    Outcome start(const QString&) override { return Outcome::Done; }
    Outcome stop(const QString&) override { return Outcome::Done; }
    bool isInstalled(const QString& name) const override {
        return installed && name == QLatin1String("DOWNLOAD_VELT8_SV");
    }
    bool installed = false;
};

TEST(ScheduleInstallationTest, TheServiceWinsOverTheAutostartEntryOfThisProgram) {
    testing_support::TestEnvironment env;
    const auto autostart = platform::createFolderAutostart(env.path(QStringLiteral("autostart")));
    StandInServices services;
    const QString program = env.programFilePath();
    EXPECT_EQ(core::detectScheduleInstallation(services, *autostart, program),
              ScheduleInstallation::None);

    // Another installation's entry is not this one's schedule.
    autostart->add(env.path(QStringLiteral("outra/download")));
    EXPECT_EQ(core::detectScheduleInstallation(services, *autostart, program),
              ScheduleInstallation::None);

    autostart->add(program);
    EXPECT_EQ(core::detectScheduleInstallation(services, *autostart, program),
              ScheduleInstallation::Application);

    // The autostart entry is still there, so Service ranks above Application.
    services.installed = true;
    EXPECT_EQ(core::detectScheduleInstallation(services, *autostart, program),
              ScheduleInstallation::Service);
}

TEST(ScheduleInstallationTest, TheOlderPerUserValueIsFoundAndRemoved) {
    testing_support::TestEnvironment env;
    const auto registry = platform::createFileRegistry(env.path(QStringLiteral("hkcu.ini")),
                                                       env.path(QStringLiteral("hklm.ini")));
    const QString run = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    // The machine's value is not the user's.
    registry->setValue(RegistryHive::LocalMachine, run, QStringLiteral("Download_VELT8"),
                       QStringLiteral("/opt/velt/download"));
    // A value under the machine's hive alone does not make a per-user autostart.
    EXPECT_FALSE(core::hasPerUserAutostart(*registry));

    registry->setValue(RegistryHive::CurrentUser, run, QStringLiteral("Download_VELT8"),
                       QStringLiteral("/opt/velt/download"));
    EXPECT_TRUE(core::hasPerUserAutostart(*registry));
    core::removePerUserAutostart(*registry);
    EXPECT_FALSE(core::hasPerUserAutostart(*registry));
    // The machine-wide value of the same name survives the per-user removal.
    EXPECT_TRUE(registry->value(RegistryHive::LocalMachine, run, QStringLiteral("Download_VELT8")));
}

} // namespace
