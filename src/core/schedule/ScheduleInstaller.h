#pragma once

#include "core/schedule/ScheduleInstallation.h"

#include <QString>

namespace platform {
class Autostart;
class Environment;
} // namespace platform

namespace core {

class BatchFileRunner;
class Notifier;
struct ServiceBatchSections;

// Installs and uninstalls the schedule ("&Instalar Agendamento",
// "&Desinstalar Agendamento") of either type:
// - Application: the machine's autostart entry of the updater starts it at
//   every logon.
// - Service: batch files in the program folder have the service program
//   DOWNLOAD_VELT8_SV install and uninstall itself (it registers its own
//   description) and NET start and stop it.
// The schedule itself is saved by the caller.
class ScheduleInstaller {
public:
    ScheduleInstaller(const platform::Environment& environment, platform::Autostart& autostart,
                      BatchFileRunner& runner, Notifier& notifier);

    // True when the schedule is installed afterwards; a failure of the
    // service has been told. Throws Error when the autostart entry cannot be
    // written (nothing has changed then), and when the program folder cannot
    // be named in a batch file (before any batch file is written).
    bool install(ScheduleInstallation type);
    // True when the schedule is uninstalled afterwards; a failure has been
    // told. Throws Error as install does for the program folder, and when
    // the autostart entry cannot be removed.
    bool uninstall(ScheduleInstallation type);

    // The service program in the program folder.
    QString serviceProgram() const;

private:
    void installApplication();
    void uninstallApplication();
    bool installService();
    bool uninstallService();
    bool serviceStepsPossible(const QString& action);
    bool runServiceBatch(const char* arquivoBat, const ServiceBatchSections& sections);
    void failed(const QString& text);

    const platform::Environment& m_environment;
    platform::Autostart& m_autostart;
    BatchFileRunner& m_runner;
    Notifier& m_notifier;
};

} // namespace core
