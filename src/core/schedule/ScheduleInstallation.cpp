#include "core/schedule/ScheduleInstallation.h"

#include "platform/RegistryStore.h"

namespace core {

ScheduleInstallation detectScheduleInstallation(const platform::RegistryStore& registry) {
    using platform::RegistryHive;
    const QStringList services = registry.subkeys(
        RegistryHive::LocalMachine, QStringLiteral("SYSTEM\\CurrentControlSet\\services"));
    if (services.contains(QStringLiteral("Download_VELT8_Sv"), Qt::CaseInsensitive))
        return ScheduleInstallation::Service;
    if (registry.value(RegistryHive::LocalMachine,
                       QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
                       QStringLiteral("Download_VELT8")))
        return ScheduleInstallation::Application;
    return ScheduleInstallation::None;
}

} // namespace core
