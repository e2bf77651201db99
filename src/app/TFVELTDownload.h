#pragma once

#include "app/TFVELTDownloadUi.h"
#include "core/schedule/ScheduleInstallation.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/MessageHistory.h"
#include "core/settings/ProxyFile.h"
#include "core/settings/UpdaterConfig.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class QDateTime;
class QTreeWidgetItem;

namespace core {
class Clock;
class InstallationPaths;
class MinuteTicker;
class TCONFDB;
class RepositoryModule;
class ScheduleInstaller;
class Updater;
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

class MainWindowFrontEnd;
class ServiceBatchProgress;
class TrayController;

// The updater's main window: its creation, show, activation, close and
// destruction steps, the busy switch, the tray icon and the message history.
// The work itself (settings, catalogue, check, run) is done by the core.
class TFVELTDownload : public QWidget {
    Q_OBJECT
public:
    // What the window reaches of the system: the program and its process,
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
    explicit TFVELTDownload(const System& system, const QStringList& arguments = {},
                            const core::Clock* clock = nullptr, QWidget* parent = nullptr);
    ~TFVELTDownload() override;

    // The busy (false) and idle (true) switch of every long operation.
    void HabilitaTela(bool enabled);
    bool EmUso() const { return m_emUso; }

    // Appends a line to the message history when historico is true.
    void SetMensagem(const QString& mensagem, bool historico);
    // The same, then the text in the tray balloon.
    void SetMensagem_e_Balloon(const QString& mensagem, bool historico);
    const core::MessageHistory& history() const { return m_history; }

    // Tray mode: the window stays hidden at start and closing only hides it.
    // Where the desktop has no tray, the window is minimised instead, so
    // that the task bar reaches it.
    bool startsHidden() const;
    // Shows the window as the program's start does: normally, or as tray
    // mode wants it.
    void showAtStart();
    // A later start of the program asked for this copy's window.
    void comeForward();
    TrayController* tray() const { return m_tray; }
    const core::DownloadServerAddress& currentDownloadServer() const { return m_currentServer; }
    core::Updater& updater() const { return *m_updater; }

    // The destruction step. It runs once: when the session ends, when the
    // program is asked to terminate, or at the latest when the window goes.
    void FormDestroy();

Q_SIGNALS:
    // The application should end ("Fechar", the close box, "&Finalizar").
    void applicationEndRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose(bool& cancel);
    void tellMinimized();

    void connectControls();
    void TimerAgTimer(const QDateTime& minute);
    bool lvSemanaKeyPress(int key);
    bool lvHoraKeyPress(int key);
    void ensureLogFolder() const;
    void GravaAgenda();
    void detectSchedule();
    void installFromCommandLine();
    void applyFolderChoice(int index);
    void loadProxyFile();
    void saveSettings() const;
    core::DownloadSettings settingsFromControls() const;
    core::ProxyFile proxyFromControls() const;

    void RadioGroup1Click(int index);
    void Button1Click();
    void cboServerChange(int index);
    void BTNVERIFICAClick();
    void BTNDOWNLOADClick();
    void listaTickChanged(QTreeWidgetItem* item, int column);
    // The check or the run as the buttons start them: busy while it works.
    void runBusy(void (core::Updater::*work)(bool), bool Automatico,
                 const core::UpdateOptions& options);
    std::optional<core::UpdateOptions> scheduledOptions();
    core::UpdateOptions updateOptions() const;
    void recoverInterruptedRun();
    void btnConfigAutenticaUsuarioWindowsClick();
    void btnSalvaMsgClick();
    void btnLimpaMsgClick();
    void Abrir1Click();
    void Finalizar1Click();

    void cbTipoInstAgChange(int index);
    void btnInstalarClick();
    void btnDesinstalarClick();
    void saveAndReloadSchedule();
    core::ScheduleInstallation chosenScheduleType() const;
    void showScheduleInstalled(bool installed);
    void startTrayMode();
    void stopTrayMode();

    bool scheduleInstalled() const;
    QString programFolder() const;

    const platform::Environment& m_environment;
    platform::RegistryStore& m_registry;
    const platform::ServiceControl& m_services;
    platform::Autostart& m_autostart;
    std::unique_ptr<core::InstallationPaths> m_paths;
    core::UpdaterConfig m_config;
    TFVELTDownloadUi m_ui;
    std::unique_ptr<MainWindowFrontEnd> m_frontEnd;
    std::unique_ptr<core::RepositoryModule> m_repository;
    std::unique_ptr<platform::Network> m_network;
    std::unique_ptr<core::Updater> m_updater;
    std::unique_ptr<ServiceBatchProgress> m_serviceBatches;
    std::unique_ptr<core::ScheduleInstaller> m_scheduleInstaller;
    QStringList m_arguments;
    TrayController* m_tray;
    std::unique_ptr<core::Clock> m_systemClock;
    core::MinuteTicker* m_timerAg;
    std::unique_ptr<core::TCONFDB> m_schedule;
    core::MessageHistory m_history;
    core::DownloadServerAddress m_currentServer;
    // The settings as the controls showed them after they were read, with
    // what could not be read: a close writes no value the files did not give
    // unless the user changed it.
    core::DownloadSettings m_shownSettings;
    core::ProxyFile m_shownProxy = core::ProxyFile::unreadable();
    bool m_emUso = false;
    bool m_trayMode = false;
    bool m_shown = false;
    bool m_waitCursor = false;
    bool m_destroyed = false;
};

} // namespace app
