#pragma once

namespace platform {
class RegistryStore;
}

namespace core {

// How the schedule is served, as the system's registry records it: by the
// separate service program, by the updater itself started at every logon
// (tray mode), or not at all.
enum class ScheduleInstallation { None, Service, Application };

// The service key wins over the machine-wide autostart value. Keys that cannot
// be read count as missing.
ScheduleInstallation detectScheduleInstallation(const platform::RegistryStore& registry);

} // namespace core
