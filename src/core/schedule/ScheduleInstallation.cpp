/*
 * Works out which kind of schedule installation is present, and reads or deletes the per-user Run
 * value that older versions wrote. Each function only forwards to the platform interfaces it is
 * given and keeps no state of its own.
 */
#include "core/schedule/ScheduleInstallation.h"

#include "platform/Autostart.h"
#include "platform/RegistryStore.h"
#include "platform/ServiceControl.h"

namespace core {

using platform::RegistryHive;

ScheduleInstallation detectScheduleInstallation(const platform::ServiceControl& services,
                                                const platform::Autostart& autostart,
                                                const QString& program) {
    // The service is checked first, so a machine with both the service and the autostart entry
    // reports Service.
    if (services.isInstalled(QLatin1String(kServiceName)))
        return ScheduleInstallation::Service;
    if (autostart.starts(program))
        return ScheduleInstallation::Application;
    return ScheduleInstallation::None;
}

bool hasPerUserAutostart(const platform::RegistryStore& registry) {
    // Only presence counts: the value is true when the Run key holds the value, whatever data it
    // has.
    return registry
        .value(RegistryHive::CurrentUser, QLatin1String(kRunKey), QLatin1String(kAutostartValue))
        .has_value();
}

void removePerUserAutostart(platform::RegistryStore& registry) {
    registry.deleteValue(RegistryHive::CurrentUser, QLatin1String(kRunKey),
                         QLatin1String(kAutostartValue));
}

} // namespace core
