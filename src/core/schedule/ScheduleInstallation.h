#pragma once

namespace platform {
class RegistryStore;
}

namespace core {

// How the schedule is served, as the system's registry records it: by the
// separate service program, by the updater itself started at every logon
// (tray mode), or not at all.
enum class ScheduleInstallation { None, Service, Application };

// The registry's names for it: the service's key under the machine's
// services, and the autostart value of the Run keys.
inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\services";
inline constexpr const char* kServiceSubkey = "Download_VELT8_Sv";
inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kAutostartValue = "Download_VELT8";

// The service key wins over the machine-wide autostart value. Keys that cannot
// be read count as missing.
ScheduleInstallation detectScheduleInstallation(const platform::RegistryStore& registry);

// The service's key is among the machine's services, in any letter case.
bool serviceKeyExists(const platform::RegistryStore& registry);

// Older versions started the updater for the current user only. Deletes that
// value; true when it was there and is gone, so that the machine-wide one
// can take its place.
bool removePerUserAutostart(platform::RegistryStore& registry);

} // namespace core
