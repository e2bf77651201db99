#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace platform {

// Starts and stops the system's services by name, as NET START and NET STOP
// ask for it, and tells which are installed.
class ServiceControl {
public:
    enum class Outcome {
        Done,
        UnknownService, // no service of that name, or no service manager
        Failed,
    };

    virtual ~ServiceControl() = default;
    virtual Outcome start(const QString& name) = 0;
    virtual Outcome stop(const QString& name) = 0;
    // Whether the service manager knows a service of that name, running or
    // not: however it was installed. Without a service manager, none is.
    virtual bool isInstalled(const QString& name) const = 0;
};

// The environment variable that names a program to run in place of
// systemctl, with the same arguments and exit codes (tests use a stand-in).
inline constexpr const char* kSystemctlVariable = "VELT_SYSTEMCTL";

// The program that talks to the service manager: the stand-in named by
// VELT_SYSTEMCTL (none when it names no program), else systemd's systemctl
// where systemd runs; nullopt where no service manager runs.
std::optional<QString> systemctlProgram();

// On Linux, systemd's systemctl where systemd runs; where no service manager
// runs, every service is unknown.
std::unique_ptr<ServiceControl> createSystemServiceControl();

} // namespace platform
