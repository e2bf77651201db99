#include "app/UpdaterSession.h"

#include "app/ApplicationErrorHandler.h"
#include "app/ExceptionHandlers.h"
#include "app/ServiceBatchProgress.h"
#include "app/SessionWindow.h"
#include "core/install/Updater.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/repository/RepositoryModule.h"
#include "core/schedule/MinuteTicker.h"
#include "core/schedule/ScheduleInstaller.h"
#include "core/schedule/ScheduleTick.h"
#include "core/schedule/TCONFDB.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/MessageHistory.h"
#include "core/support/Clock.h"
#include "core/support/Error.h"
#include "platform/Environment.h"
#include "platform/Network.h"

#include <QDir>
#include <QFileInfo>

namespace app {
namespace {

// Read once for the whole run. A file that cannot be read is reported and
// the run goes on with the defaults.
core::UpdaterConfig loadUpdaterConfig(const QString& programFolder) {
    try {
        return core::UpdaterConfig::load(programFolder);
    } catch (const core::Error& error) {
        ApplicationErrorHandler::report(error);
        return core::UpdaterConfig::defaults();
    }
}

} // namespace

UpdaterSession::UpdaterSession(const System& system, const QStringList& arguments,
                               const core::Clock* clock, QObject* parent)
    : QObject(parent)
    , m_environment(system.environment)
    , m_registry(system.registry)
    , m_autostart(system.autostart)
    , m_services(system.services)
    , m_arguments(arguments)
    , m_paths(std::make_unique<core::InstallationPaths>(m_environment))
    , m_config(loadUpdaterConfig(m_environment.programFolder()))
    , m_serviceBatches(std::make_unique<ServiceBatchProgress>(m_environment.programFolder()))
    , m_network(platform::createSystemNetwork())
    , m_systemClock(clock ? nullptr : core::createSystemClock())
    , m_clock(clock ? *clock : *m_systemClock)
    , m_timerAg(new core::MinuteTicker(m_clock, QStringLiteral("TimerAg"), this)) {
    setUpdaterConfig(m_config);
    connect(m_timerAg, &core::MinuteTicker::minuteReached, this,
            reportingErrors([this](const QDateTime& minute) { TimerAgTimer(minute); }));
}

UpdaterSession::~UpdaterSession() = default;

void UpdaterSession::attach(SessionWindow& window, core::UpdaterFrontEnd& frontEnd,
                            core::TransferView& transfers) {
    m_window = &window;
    m_frontEnd = &frontEnd;
    m_repository = std::make_unique<core::RepositoryModule>(m_environment, m_config, frontEnd);
    m_updater = std::make_unique<core::Updater>(core::Updater::Services{
        m_environment, m_config, *m_network, m_repository->dm(), frontEnd, transfers, m_clock});
    m_scheduleInstaller = std::make_unique<core::ScheduleInstaller>(m_environment, m_autostart,
                                                                    *m_serviceBatches, frontEnd);
}

void UpdaterSession::detach() {
    m_timerAg->stop();
    m_scheduleInstaller.reset();
    m_updater.reset();
    m_repository.reset();
    m_frontEnd = nullptr;
    m_window = nullptr;
}

void UpdaterSession::runBusy(void (core::Updater::*work)(bool), bool Automatico,
                             const core::UpdateOptions& options) {
    m_window->HabilitaTela(false);
    try {
        m_updater->setOptions(options);
        (m_updater.get()->*work)(Automatico);
    } catch (...) {
        m_window->HabilitaTela(true);
        throw;
    }
    m_window->HabilitaTela(true);
}

void UpdaterSession::loadSchedule() {
    m_schedule = std::make_unique<core::TCONFDB>(*m_paths);
}

// An installation of an older version, which started the updater for the
// current user only, becomes the machine-wide application schedule; the
// older value goes only once the machine's entry is written. A failed
// installation is reported, keeps that value for the next start, and the
// start goes on.
core::ScheduleInstallation UpdaterSession::detectSchedule() {
    const QString program = m_environment.programFilePath();
    core::ScheduleInstallation installation =
        core::detectScheduleInstallation(m_services, m_autostart, program);
    if (installation != core::ScheduleInstallation::Service &&
        core::hasPerUserAutostart(m_registry)) {
        reportingErrors([this] {
            m_window->installSchedule(core::ScheduleInstallation::Application);
            core::removePerUserAutostart(m_registry);
        })();
        installation = core::detectScheduleInstallation(m_services, m_autostart, program);
    }
    return installation;
}

// The installation programs start the updater with a request to install the
// schedule in the fourth place of its command line.
void UpdaterSession::installFromCommandLine(core::ScheduleInstallation found) {
    const QString request = m_arguments.value(3);
    std::optional<core::ScheduleInstallation> type;
    if (request == QLatin1String("/instalar_servico"))
        type = core::ScheduleInstallation::Service;
    else if (request == QLatin1String("/instalar_aplicacao"))
        type = core::ScheduleInstallation::Application;
    if (type && found == core::ScheduleInstallation::None)
        reportingErrors([this, type] { m_window->installSchedule(*type); })();
}

// A run that never finished (power cut, killed program) is undone before
// anything else touches the executables folder. Settings that cannot be read
// are reported by the show step.
void UpdaterSession::recoverInterruptedRun() {
    std::optional<core::UpdateOptions> options;
    try {
        options = core::UpdateOptions::fromSettings(m_environment, *m_paths, m_config);
    } catch (const std::exception&) {
        return;
    }
    m_updater->setOptions(*options);
    m_updater->recoverInterruptedRun();
}

void UpdaterSession::GravaAgenda() {
    if (m_schedule)
        core::GravaAgenda(m_schedule->AgendaDownload(), *m_paths);
}

void UpdaterSession::saveAndReloadSchedule() {
    GravaAgenda();
    if (m_schedule)
        m_schedule->carregaConf();
}

// A VELT.INI that cannot be written is reported, and the log is still
// written: it holds what happened in this run.
void UpdaterSession::end(const core::MessageHistory& history) {
    try {
        GravaAgenda();
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
    }
    try {
        history.writeLog(m_paths->LocalizaIni(QLatin1String(core::InstallationPaths::kVeltIni)),
                         QDateTime::currentDateTime());
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
    }
}

void UpdaterSession::startScheduler() {
    m_timerAg->start();
}

void UpdaterSession::stopScheduler() {
    m_timerAg->stop();
}

// The scheduler's minute: an unattended check when the day and the slot are
// scheduled, a cancellation in the history when the updater is still busy.
void UpdaterSession::TimerAgTimer(const QDateTime& minute) {
    if (!m_schedule)
        return;
    switch (core::scheduledAction(m_schedule->AgendaDownload(), minute, m_window->EmUso())) {
    case core::TickAction::Nothing:
        return;
    case core::TickAction::Cancel:
        m_frontEnd->SetMensagem(core::MessageHistory::separator());
        m_frontEnd->SetMensagem_e_Balloon(core::cancelledScheduleMessage(minute));
        m_frontEnd->SetMensagem(core::MessageHistory::separator());
        return;
    case core::TickAction::Run:
        ensureLogFolder();
        if (const auto options = scheduledOptions())
            runBusy(&core::Updater::VerificaAtualizacao, true, *options);
        return;
    }
}

// A window never shown (tray mode since the logon) has not loaded the
// settings into its controls: the scheduled check reads the files. Settings
// that cannot be read go to the history and the balloon, as everything of
// unattended work does: nobody is there to click a message box away.
std::optional<core::UpdateOptions> UpdaterSession::scheduledOptions() {
    if (auto shown = m_window->shownOptions())
        return shown;
    try {
        return core::UpdateOptions::fromSettings(m_environment, *m_paths, m_config);
    } catch (const core::Error& error) {
        m_frontEnd->SetMensagem(core::MessageHistory::separator());
        m_frontEnd->SetMensagem_e_Balloon(error.message());
        m_frontEnd->SetMensagem(core::MessageHistory::separator());
        return std::nullopt;
    }
}

void UpdaterSession::ensureLogFolder() const {
    const QString base = m_paths->LocalizaIni(QLatin1String(core::InstallationPaths::kVeltIni));
    try {
        const QString folder = core::PastaLog(base);
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
    } catch (const core::Error&) {
        // Writing the log at the end says why there is none.
    }
}

} // namespace app
