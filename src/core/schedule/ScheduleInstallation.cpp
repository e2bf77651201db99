#include "core/schedule/ScheduleInstallation.h"

#include "platform/RegistryStore.h"

namespace core {

using platform::RegistryHive;

ScheduleInstallation detectScheduleInstallation(const platform::RegistryStore& registry) {
    if (serviceKeyExists(registry))
        return ScheduleInstallation::Service;
    if (registry.value(RegistryHive::LocalMachine, QLatin1String(kRunKey),
                       QLatin1String(kAutostartValue)))
        return ScheduleInstallation::Application;
    return ScheduleInstallation::None;
}

bool serviceKeyExists(const platform::RegistryStore& registry) {
    return registry.subkeys(RegistryHive::LocalMachine, QLatin1String(kServicesKey))
        .contains(QLatin1String(kServiceSubkey), Qt::CaseInsensitive);
}

bool removePerUserAutostart(platform::RegistryStore& registry) {
    return registry.value(RegistryHive::CurrentUser, QLatin1String(kRunKey),
                          QLatin1String(kAutostartValue)) &&
           registry.deleteValue(RegistryHive::CurrentUser, QLatin1String(kRunKey),
                                QLatin1String(kAutostartValue));
}

} // namespace core
