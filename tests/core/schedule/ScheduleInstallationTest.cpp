#include "core/schedule/ScheduleInstallation.h"

#include "platform/RegistryStore.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using core::ScheduleInstallation;
using platform::RegistryHive;

TEST(ScheduleInstallationTest, ServiceKeyWinsOverTheAutostartValue) {
    testing_support::TestEnvironment env;
    const auto registry = platform::createFileRegistry(env.path(QStringLiteral("hkcu.ini")),
                                                       env.path(QStringLiteral("hklm.ini")));
    EXPECT_EQ(core::detectScheduleInstallation(*registry), ScheduleInstallation::None);

    registry->setValue(RegistryHive::LocalMachine,
                       QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
                       QStringLiteral("Download_VELT8"), QStringLiteral("/opt/velt/download"));
    EXPECT_EQ(core::detectScheduleInstallation(*registry), ScheduleInstallation::Application);

    // A per-user autostart value alone is not a machine-wide schedule.
    registry->deleteValue(RegistryHive::LocalMachine,
                          QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
                          QStringLiteral("Download_VELT8"));
    registry->setValue(RegistryHive::CurrentUser,
                       QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
                       QStringLiteral("Download_VELT8"), QStringLiteral("/opt/velt/download"));
    EXPECT_EQ(core::detectScheduleInstallation(*registry), ScheduleInstallation::None);

    registry->setValue(RegistryHive::LocalMachine,
                       QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
                       QStringLiteral("Download_VELT8"), QStringLiteral("/opt/velt/download"));
    registry->setValue(RegistryHive::LocalMachine,
                       QStringLiteral("SYSTEM\\CurrentControlSet\\services\\Download_VELT8_Sv"),
                       QStringLiteral("Description"), QStringLiteral("Atualizador"));
    EXPECT_EQ(core::detectScheduleInstallation(*registry), ScheduleInstallation::Service);
}

} // namespace
