#pragma once

#include <QString>

namespace platform {
class Autostart;
class RegistryStore;
class ServiceControl;
} // namespace platform

namespace core {

// How the schedule is served: by the separate service program, by the
// updater itself started at every logon (tray mode), or not at all.
enum class ScheduleInstallation { None, Service, Application };

// The service, as the service manager and NET know it.
inline constexpr const char* kServiceName = "DOWNLOAD_VELT8_SV";

// The installed service wins over the autostart entry of program (the
// updater of this program folder: another installation's entry does not
// count). A service manager or an entry that cannot be read counts as none.
ScheduleInstallation detectScheduleInstallation(const platform::ServiceControl& services,
                                                const platform::Autostart& autostart,
                                                const QString& program);

// Older versions started the updater for the current user only, through the
// value Download_VELT8 of the user's Run key.
inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kAutostartValue = "Download_VELT8";

bool hasPerUserAutostart(const platform::RegistryStore& registry);
// Deletes that value; only once the machine's autostart entry has taken its
// place, so that a failed installation loses nothing.
void removePerUserAutostart(platform::RegistryStore& registry);

} // namespace core
