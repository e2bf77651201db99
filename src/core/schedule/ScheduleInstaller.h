#pragma once

#include "core/schedule/ScheduleInstallation.h"

#include <QString>

namespace platform {
class Environment;
class RegistryStore;
} // namespace platform

namespace core {

class BatchFileRunner;
class Notifier;
struct ServiceBatchSections;

// Installs and uninstalls the schedule ("&Instalar Agendamento",
// "&Desinstalar Agendamento") of either type:
// - Application: the machine-wide autostart value names the updater.
// - Service: batch files in the program folder have the service program
//   DOWNLOAD_VELT8_SV install and uninstall itself and NET start and stop
//   it; the service's registry key tells that it is installed.
// The schedule itself is saved by the caller.
class ScheduleInstaller {
public:
    static constexpr const char* kServiceName = "DOWNLOAD_VELT8_SV";
    static constexpr const char* kServiceDescription =
        "Utilitário de Download (Serviço) - VELT 8.0";

    ScheduleInstaller(const platform::Environment& environment, platform::RegistryStore& registry,
                      BatchFileRunner& runner, Notifier& notifier);

    // True when the schedule is installed afterwards; a failure has been
    // told. Throws Error when the autostart value cannot be written, and
    // when the program folder cannot be named in a batch file (before any
    // batch file is written).
    bool install(ScheduleInstallation type);
    // True when the schedule is uninstalled afterwards; a failure has been
    // told. Throws Error as install does for the program folder.
    bool uninstall(ScheduleInstallation type);

    // The service program in the program folder.
    QString serviceProgram() const;

private:
    void installApplication();
    void uninstallApplication();
    bool installService();
    bool uninstallService();
    bool serviceProgramFound(const QString& action);
    bool runServiceBatch(const char* arquivoBat, const ServiceBatchSections& sections);
    void failed(const QString& text);

    const platform::Environment& m_environment;
    platform::RegistryStore& m_registry;
    BatchFileRunner& m_runner;
    Notifier& m_notifier;
};

} // namespace core
