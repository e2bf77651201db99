#pragma once

#include "core/schedule/ScheduleInstallation.h"
#include "core/settings/UpdaterConfig.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class QDateTime;

namespace core {
class Clock;
class InstallationPaths;
class MessageHistory;
class MinuteTicker;
class RepositoryModule;
class ScheduleInstaller;
class TCONFDB;
class TransferView;
class Updater;
class UpdaterFrontEnd;
struct UpdateOptions;
} // namespace core

namespace platform {
class Autostart;
class Environment;
class Network;
class RegistryStore;
class ServiceControl;
} // namespace platform

namespace app {

class ServiceBatchProgress;
class SessionWindow;

// One run of the program "download", made by main() and handed to the main
// window, which presents it: the updater's settings read once, the
// installation's paths, the core objects the window drives (the repository,
// the update, the installation of the schedule) and the scheduler, which
// starts the unattended check at the scheduled minutes.
class UpdaterSession : public QObject {
    Q_OBJECT
public:
    // What the updater reaches of the system: the program and its process,
    // the registry (proxy settings, older autostart values), the machine's
    // autostart entries and the service manager. Tests give stand-ins.
    struct System {
        const platform::Environment& environment;
        platform::RegistryStore& registry;
        platform::Autostart& autostart;
        const platform::ServiceControl& services;
    };

    // arguments: the program's command line, the program itself first; the
    // fourth may ask to install the schedule ("/instalar_servico",
    // "/instalar_aplicacao"). The scheduler reads the time from clock, the
    // system's when none is given (tests set the day and the minute).
    explicit UpdaterSession(const System& system, const QStringList& arguments = {},
                            const core::Clock* clock = nullptr, QObject* parent = nullptr);
    ~UpdaterSession() override;

    // The objects that report through the window's front end are made once
    // the window has its controls, and go before it: detach when it goes.
    void attach(SessionWindow& window, core::UpdaterFrontEnd& frontEnd,
                core::TransferView& transfers);
    void detach();

    const platform::Environment& environment() const { return m_environment; }
    const platform::RegistryStore& registry() const { return m_registry; }
    const core::InstallationPaths& paths() const { return *m_paths; }
    const core::UpdaterConfig& config() const { return m_config; }
    core::Updater& updater() const { return *m_updater; }
    core::ScheduleInstaller& scheduleInstaller() const { return *m_scheduleInstaller; }

    // The check or the run as the buttons and the scheduler start them: the
    // window busy while it works.
    void runBusy(void (core::Updater::*work)(bool), bool Automatico,
                 const core::UpdateOptions& options);

    // The parts of the window's creation step that are the session's, in
    // their order. The first reads the schedule record of VELT.INI; it
    // throws Error when VELT.INI cannot be read.
    void loadSchedule();
    // How the schedule is installed, once an older per-user schedule has
    // moved to the machine.
    core::ScheduleInstallation detectSchedule();
    // The installation the command line asks for, unless one was found.
    void installFromCommandLine(core::ScheduleInstallation found);
    void recoverInterruptedRun();

    // The schedule record; none until loadSchedule has read it.
    core::TCONFDB* schedule() const { return m_schedule.get(); }
    // Writes the record to VELT.INI and reads it back.
    void saveAndReloadSchedule();

    // The scheduler's minutes, while the updater serves the schedule itself.
    void startScheduler();
    void stopScheduler();

    // The end of the run: the schedule record to VELT.INI and the log file of
    // a non-blank history. Errors are reported.
    void end(const core::MessageHistory& history);

private:
    void GravaAgenda();
    void TimerAgTimer(const QDateTime& minute);
    std::optional<core::UpdateOptions> scheduledOptions();
    void ensureLogFolder() const;

    const platform::Environment& m_environment;
    platform::RegistryStore& m_registry;
    platform::Autostart& m_autostart;
    const platform::ServiceControl& m_services;
    QStringList m_arguments;
    std::unique_ptr<core::InstallationPaths> m_paths;
    core::UpdaterConfig m_config;
    std::unique_ptr<ServiceBatchProgress> m_serviceBatches;
    std::unique_ptr<platform::Network> m_network;
    std::unique_ptr<core::Clock> m_systemClock;
    const core::Clock& m_clock;
    core::MinuteTicker* m_timerAg;
    std::unique_ptr<core::TCONFDB> m_schedule;
    SessionWindow* m_window = nullptr;
    core::UpdaterFrontEnd* m_frontEnd = nullptr;
    std::unique_ptr<core::RepositoryModule> m_repository;
    std::unique_ptr<core::Updater> m_updater;
    std::unique_ptr<core::ScheduleInstaller> m_scheduleInstaller;
};

} // namespace app
