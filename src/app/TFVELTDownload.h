#pragma once

#include "app/ApplicationErrorHandler.h"
#include "app/SessionWindow.h"
#include "app/TFVELTDownloadUi.h"
#include "core/schedule/ScheduleInstallation.h"
#include "core/settings/MessageHistory.h"

#include <QWidget>
#include <memory>
#include <optional>

class QTreeWidgetItem;

namespace app {

class MainWindowFrontEnd;
class SettingsControls;
class TrayController;
class UpdaterSession;

// The updater's main window: its creation, show, activation, close and
// destruction steps, the busy switch, the tray icon and the message history.
// It presents the session it is given, whose core objects do the work
// (settings, catalogue, check, run) and whose scheduler serves the schedule.
class TFVELTDownload : public QWidget, public SessionWindow {
    Q_OBJECT
public:
    explicit TFVELTDownload(UpdaterSession& session, QWidget* parent = nullptr);
    ~TFVELTDownload() override;

    void HabilitaTela(bool enabled) override;
    bool EmUso() const override { return m_emUso; }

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

    // The destruction step. It runs once: when the desktop session ends, when
    // the program is asked to terminate, or at the latest when the window goes.
    void FormDestroy();

Q_SIGNALS:
    // The application should end ("Fechar", the close box, "&Finalizar").
    void applicationEndRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<core::UpdateOptions> shownOptions() const override;
    void installSchedule(core::ScheduleInstallation type) override;

    void FormCreate();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose(bool& cancel);
    void takeScheduleLists();
    void saveSchedule();
    void tellMinimized();

    void connectControls();
    // Every handler is connected so that an error it raises is reported
    // instead of travelling through the toolkit.
    template <typename Sender, typename Signal, typename Handler>
    void handle(Sender* sender, Signal signal, Handler handler) {
        connect(sender, signal, this, reportingErrors(handler));
    }
    void loadProxyFile();

    void RadioGroup1Click(int index);
    void Button1Click();
    void BTNVERIFICAClick();
    void BTNDOWNLOADClick();
    void listaTickChanged(QTreeWidgetItem* item, int column);
    void btnConfigAutenticaUsuarioWindowsClick();
    void btnSalvaMsgClick();
    void btnLimpaMsgClick();
    void Abrir1Click();
    void Finalizar1Click();

    void cbTipoInstAgChange(int index);
    void btnInstalarClick();
    void btnDesinstalarClick();
    core::ScheduleInstallation chosenScheduleType() const;
    void chooseScheduleType(core::ScheduleInstallation type);
    void showScheduleInstalled(bool installed);
    void startTrayMode();
    void stopTrayMode();

    bool scheduleInstalled() const;
    QString programFolder() const;

    UpdaterSession& m_session;
    TFVELTDownloadUi m_ui;
    std::unique_ptr<MainWindowFrontEnd> m_frontEnd;
    TrayController* m_tray;
    std::unique_ptr<SettingsControls> m_settings;
    core::MessageHistory m_history;
    bool m_emUso = false;
    bool m_trayMode = false;
    bool m_shown = false;
    bool m_waitCursor = false;
    bool m_destroyed = false;
};

} // namespace app
