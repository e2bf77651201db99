#include "app/TFVELTDownload.h"

#include "app/ApplicationErrorHandler.h"
#include "app/ExceptionHandlers.h"
#include "app/FileDialogs.h"
#include "app/MainWindowFrontEnd.h"
#include "app/MessageBoxes.h"
#include "app/ModuleList.h"
#include "app/RadioGroup.h"
#include "app/ScheduleLists.h"
#include "app/ServiceBatchProgress.h"
#include "app/TfrmAutenticaUsuarioWindows.h"
#include "app/TrayController.h"
#include "core/discovery/ModuleRow.h"
#include "core/discovery/VersionProbing.h"
#include "core/install/Updater.h"
#include "core/repository/RepositoryModule.h"
#include "core/schedule/MinuteTicker.h"
#include "core/schedule/ScheduleInstallation.h"
#include "core/schedule/ScheduleInstaller.h"
#include "core/schedule/ScheduleTick.h"
#include "core/schedule/TCONFDB.h"
#include "core/settings/DownloadServerSelection.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/FolderChoice.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/ProxyFile.h"
#include "core/settings/SystemProxy.h"
#include "core/support/Clock.h"
#include "core/support/Error.h"
#include "platform/Environment.h"
#include "platform/Network.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace app {
namespace {

const QString kDesignCaption =
    QStringLiteral("VELT 8.0 - Atualizador de Sistemas VELT - Tavrelin Sistemas - [*.zip]");
const QString kMinimizedNotice = QStringLiteral("Atualizador minimizado na bandeja do sistema.");
const QString kInUseQuestion =
    QStringLiteral("Atualizador de Sistemas do VELT em uso!\rDeseja realmente finaliza-lo?");
const QString kServiceLimits = QStringLiteral(
    "O agendamento do atualizador com serviço é limitado por razões de seguranças impostas pelo "
    "sistema operacional. Sendo assim, caso o serviço de atualização seja instalado no terminal "
    "configure o usuário de autenticação na rede.");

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

// The service's batch files let window messages run while they work (their
// progress, the pause after them): the window takes no input meanwhile, so
// that no second click starts another installation.
class InputPaused {
public:
    explicit InputPaused(QWidget* window)
        : m_window(window) {
        m_window->setEnabled(false);
    }
    ~InputPaused() { m_window->setEnabled(true); }
    InputPaused(const InputPaused&) = delete;
    InputPaused& operator=(const InputPaused&) = delete;

private:
    QWidget* m_window;
};

} // namespace

TFVELTDownload::TFVELTDownload(const System& system, const QStringList& arguments,
                               const core::Clock* clock, QWidget* parent)
    : QWidget(parent)
    , m_environment(system.environment)
    , m_registry(system.registry)
    , m_services(system.services)
    , m_autostart(system.autostart)
    , m_paths(std::make_unique<core::InstallationPaths>(m_environment))
    , m_config(loadUpdaterConfig(m_environment.programFolder()))
    , m_serviceBatches(std::make_unique<ServiceBatchProgress>(m_environment.programFolder()))
    , m_arguments(arguments)
    , m_tray(new TrayController(this))
    , m_systemClock(clock ? nullptr : core::createSystemClock())
    , m_timerAg(new core::MinuteTicker(clock ? *clock : *m_systemClock, QStringLiteral("TimerAg"),
                                       this)) {
    m_ui.setupUi(this);
    setUpdaterConfig(m_config);
    m_frontEnd = std::make_unique<MainWindowFrontEnd>(*this, m_ui);
    m_repository = std::make_unique<core::RepositoryModule>(m_environment, m_config, *m_frontEnd);
    m_network = platform::createSystemNetwork();
    m_updater = std::make_unique<core::Updater>(core::Updater::Services{
        m_environment, m_config, *m_network, m_repository->dm(), *m_frontEnd,
        m_frontEnd->transfers(), clock ? *clock : *m_systemClock});
    m_frontEnd->setUpdater(m_updater.get());
    m_scheduleInstaller = std::make_unique<core::ScheduleInstaller>(m_environment, m_autostart,
                                                                    *m_serviceBatches, *m_frontEnd);
    setWindowTitle(kDesignCaption);
    // Where the desktop has no tray, tray mode waits minimised on the task
    // bar, and window managers minimise only a window with that button.
    const Qt::WindowFlags minimize = TrayController::systemTrayAvailable()
                                         ? Qt::WindowFlags()
                                         : Qt::WindowFlags(Qt::WindowMinimizeButtonHint);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint | minimize);
    m_ui.cboServer->addItems({m_config.primaryServer.name, m_config.secondaryServer.name});
    // No server is selected until the show step loads one: a scheduled run
    // before the first showing uses the secondary server.
    m_ui.cboServer->setCurrentIndex(-1);
    m_shownSettings = settingsFromControls();
    m_shownSettings.unreadKeys = core::DownloadSettings::savedKeys();
    connectControls();
    FormCreate();
}

TFVELTDownload::~TFVELTDownload() {
    FormDestroy();
}

void TFVELTDownload::connectControls() {
    connect(m_ui.RadioGroup1, &RadioGroup::clicked, this,
            reportingErrors([this](int index) { RadioGroup1Click(index); }));
    connect(m_ui.Button1, &QPushButton::clicked, this, reportingErrors([this] { Button1Click(); }));
    connect(m_ui.cboServer, &QComboBox::activated, this,
            reportingErrors([this](int index) { cboServerChange(index); }));
    connect(m_ui.BTNVERIFICA, &QPushButton::clicked, this,
            reportingErrors([this] { BTNVERIFICAClick(); }));
    connect(m_ui.BTNDOWNLOAD, &QPushButton::clicked, this,
            reportingErrors([this] { BTNDOWNLOADClick(); }));
    connect(m_ui.lista, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { listaTickChanged(item, column); });
    connect(m_ui.btnSalvaMsg, &QPushButton::clicked, this,
            reportingErrors([this] { btnSalvaMsgClick(); }));
    connect(m_ui.btnLimpaMsg, &QPushButton::clicked, this,
            reportingErrors([this] { btnLimpaMsgClick(); }));
    connect(m_ui.btnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(m_tray, &TrayController::openRequested, this,
            reportingErrors([this] { Abrir1Click(); }));
    connect(m_tray, &TrayController::finishRequested, this,
            reportingErrors([this] { Finalizar1Click(); }));
    connect(m_ui.btnConfigAutenticaUsuarioWindows, &QPushButton::clicked, this,
            reportingErrors([this] { btnConfigAutenticaUsuarioWindowsClick(); }));
    connect(m_timerAg, &core::MinuteTicker::minuteReached, this,
            reportingErrors([this](const QDateTime& minute) { TimerAgTimer(minute); }));
    m_ui.lvSemana->installEventFilter(this);
    m_ui.lvHora->installEventFilter(this);
    connect(m_ui.cbTipoInstAg, &QComboBox::activated, this,
            reportingErrors([this](int index) { cbTipoInstAgChange(index); }));
    connect(m_ui.btnInstalar, &QPushButton::clicked, this,
            reportingErrors([this] { btnInstalarClick(); }));
    connect(m_ui.btnDesinstalar, &QPushButton::clicked, this,
            reportingErrors([this] { btnDesinstalarClick(); }));
}

// Creation step. An error ends it: the steps after the failing one are skipped.
void TFVELTDownload::FormCreate() {
    installTrataExcecao();
    try {
        if (!m_schedule)
            m_schedule = std::make_unique<core::TCONFDB>(*m_paths);
        loadProxyFile();
        m_ui.PageControl1->setCurrentWidget(m_ui.Atualizacao);
        detectSchedule();
        installFromCommandLine();
        btnLimpaMsgClick();
        ScheduleLists::show(m_schedule->AgendaDownload(), m_ui.lvSemana, m_ui.lvHora);
        HabilitaTela(true);
        recoverInterruptedRun();

        if (scheduleInstalled()) {
            const bool application = m_ui.cbTipoInstAg->currentIndex() != 0;
            m_trayMode = application;
            m_tray->setVisible(application);
            if (application)
                m_timerAg->start();
            else
                m_timerAg->stop();
            tellMinimized();
        } else {
            m_timerAg->stop();
        }
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
    }
}

// A proxi.txt this user cannot read (another user's, in a shared program
// folder) is reported and the creation step goes on without it.
void TFVELTDownload::loadProxyFile() {
    try {
        m_shownProxy =
            core::ProxyFile::load(programFolder() + QLatin1String(core::ProxyFile::kFileName));
    } catch (const core::Error& error) {
        ApplicationErrorHandler::report(error);
        return;
    }
    m_ui.edProxyServer->setText(m_shownProxy.proxy.server);
    m_ui.edProxyPort->setText(m_shownProxy.proxy.port);
    m_ui.edProxyusername->setText(m_shownProxy.proxy.user);
    m_ui.edPassword->setText(m_shownProxy.proxy.password);
    m_ui.chFTP->setChecked(m_shownProxy.downloadFtp);
}

// An installation of an older version, which started the updater for the
// current user only, becomes the machine-wide application schedule; the
// older value goes only once the machine's entry is written. A failed
// installation is reported, keeps that value for the next start, and the
// start goes on.
void TFVELTDownload::detectSchedule() {
    const QString program = m_environment.programFilePath();
    core::ScheduleInstallation installation =
        core::detectScheduleInstallation(m_services, m_autostart, program);
    if (installation != core::ScheduleInstallation::Service &&
        core::hasPerUserAutostart(m_registry)) {
        m_ui.cbTipoInstAg->setCurrentIndex(1);
        reportingErrors([this] {
            btnInstalarClick();
            core::removePerUserAutostart(m_registry);
        })();
        installation = core::detectScheduleInstallation(m_services, m_autostart, program);
    }
    const bool installed = installation != core::ScheduleInstallation::None;
    showScheduleInstalled(installed);
    if (installed)
        m_ui.cbTipoInstAg->setCurrentIndex(installation == core::ScheduleInstallation::Service ? 0
                                                                                               : 1);
}

// The installation programs start the updater with a request to install the
// schedule in the fourth place of its command line.
void TFVELTDownload::installFromCommandLine() {
    const QString request = m_arguments.value(3);
    const auto installAs = [this](int index) {
        m_ui.cbTipoInstAg->setCurrentIndex(index);
        reportingErrors([this] { btnInstalarClick(); })();
    };
    if (request == QLatin1String("/instalar_servico") && !m_ui.btnInstalar->isHidden())
        installAs(0);
    if (request == QLatin1String("/instalar_aplicacao") && !m_ui.btnInstalar->isHidden())
        installAs(1);
}

// The schedule lists' keys.
bool TFVELTDownload::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_ui.lvSemana)
            return lvSemanaKeyPress(key);
        if (watched == m_ui.lvHora)
            return lvHoraKeyPress(key);
    }
    return QWidget::eventFilter(watched, event);
}

bool TFVELTDownload::lvSemanaKeyPress(int key) {
    return ScheduleLists::keyPress(m_ui.lvSemana, key);
}

bool TFVELTDownload::lvHoraKeyPress(int key) {
    return ScheduleLists::keyPress(m_ui.lvHora, key);
}

void TFVELTDownload::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        reportingErrors([this] { FormShow(); })();
}

// Show step: settings of downloadftp.ini into the controls, the folder labels
// and the module list before any check. The controls change only once all
// settings and folders are known, so that a failure leaves none half set.
void TFVELTDownload::FormShow() {
    m_shown = true;
    m_ui.lblVrs->setTitle(QStringLiteral("Versão: ") + core::VersaoPrograma(m_environment) +
                          QStringLiteral(" [*.zip]"));
    const core::DownloadSettings settings = core::DownloadSettings::load(programFolder(), *m_paths);
    const auto folders = core::foldersForChoice(settings.tipo, settings, programFolder(), *m_paths);
    m_ui.cboUF->setEditText(settings.estado);
    m_ui.chPassivo->setChecked(settings.passive);
    m_ui.chAcelerador->setChecked(settings.acelerador);
    m_ui.chDescomInstaladores->setChecked(settings.descompactaInstaladores);
    m_ui.cboServer->setCurrentIndex(settings.servidor);

    m_ui.RadioGroup1->setTag(9);
    m_ui.RadioGroup1->setItemIndex(settings.tipo);
    m_ui.RadioGroup1->setTag(0);
    if (folders) {
        m_ui.pasta->setText(folders->executables);
        m_ui.CAMINHO_TABDEF->setText(folders->tableDefinitions);
    }
    m_shownSettings = settingsFromControls();
    m_shownSettings.unreadKeys = settings.unreadKeys;
    if (!settings.problems.isEmpty())
        ApplicationErrorHandler::report(
            core::ConversionError(settings.problems.join(QLatin1Char('\r'))));

    m_updater->rows() =
        core::startupModuleRows(m_ui.CAMINHO_TABDEF->text(), m_ui.cboUF->currentText());
    ModuleList::fill(m_ui.lista, m_updater->rows());
}

void TFVELTDownload::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        reportingErrors([this] { FormActivate(); })();
}

// Activation step: the caption tells when the updater itself was last updated.
void TFVELTDownload::FormActivate() {
    const QFileInfo program(programFolder() + QLatin1String(platform::kUpdaterProgramFile));
    if (!program.exists())
        return;
    const QDateTime written = program.lastModified();
    QString when = written.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (written.time() != QTime(0, 0))
        when += QLatin1Char(' ') + written.time().toString(QStringLiteral("HH:mm:ss"));
    setWindowTitle(QStringLiteral("VELT 8.0 - ") + core::VersaoPrograma(m_environment) +
                   QStringLiteral(" [*.zip] - ATUALIZADOR - Atualizado dia ") + when);
}

void TFVELTDownload::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    try {
        if (!FormCloseQuery()) {
            event->ignore();
            return;
        }
        FormClose(cancel);
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
        cancel = true;
    }
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT applicationEndRequested();
}

// Close query: while busy without an installed schedule ("&Instalar
// Agendamento" offered), ask before closing.
bool TFVELTDownload::FormCloseQuery() {
    if (m_ui.btnInstalar->isHidden() || !m_emUso)
        return true;
    return MessageBoxes::confirm(this, kInUseQuestion);
}

// Close step: in tray mode the window only hides, and the schedule of the
// last opening reaches VELT.INI; the ticks of this opening are taken into
// memory and the settings saved in every case.
void TFVELTDownload::FormClose(bool& cancel) {
    if (m_trayMode) {
        cancel = true;
        if (TrayController::systemTrayAvailable())
            hide();
        else
            showMinimized();
        QCoreApplication::processEvents();
        tellMinimized();
        GravaAgenda();
        if (m_schedule)
            m_schedule->carregaConf();
    }
    if (m_schedule)
        ScheduleLists::take(m_schedule->AgendaDownload(), m_ui.lvSemana, m_ui.lvHora);
    saveSettings();
}

// The balloon says where the window went. Where the desktop has no tray
// there is none to tell of: the window waits on the task bar.
void TFVELTDownload::tellMinimized() {
    if (TrayController::systemTrayAvailable())
        SetMensagem_e_Balloon(kMinimizedNotice, false);
}

bool TFVELTDownload::startsHidden() const {
    return m_trayMode && TrayController::systemTrayAvailable();
}

void TFVELTDownload::showAtStart() {
    if (!m_trayMode)
        show();
    else if (!TrayController::systemTrayAvailable())
        showMinimized();
}

// In the tray the window stays hidden, the icon is there to open it; a
// window already shown comes to the front. Without a tray the window comes
// up, out of its minimised state too.
void TFVELTDownload::comeForward() {
    if (!TrayController::systemTrayAvailable()) {
        Abrir1Click();
        return;
    }
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// Destruction step: the schedule to VELT.INI and the log file of a non-blank
// history. A VELT.INI that cannot be written is reported, and the log is
// still written: it holds what happened in this run.
void TFVELTDownload::FormDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    try {
        GravaAgenda();
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
    }
    try {
        m_history.writeLog(m_paths->LocalizaIni(QLatin1String(core::InstallationPaths::kVeltIni)),
                           QDateTime::currentDateTime());
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
    }
}

void TFVELTDownload::GravaAgenda() {
    if (m_schedule)
        core::GravaAgenda(m_schedule->AgendaDownload(), *m_paths);
}

// The scheduler's minute: an unattended check when the day and the slot are
// scheduled, a cancellation in the history when the updater is still busy.
void TFVELTDownload::TimerAgTimer(const QDateTime& minute) {
    if (!m_schedule)
        return;
    switch (core::scheduledAction(m_schedule->AgendaDownload(), minute, m_emUso)) {
    case core::TickAction::Nothing:
        return;
    case core::TickAction::Cancel:
        SetMensagem(core::MessageHistory::separator(), true);
        SetMensagem_e_Balloon(core::cancelledScheduleMessage(minute), true);
        SetMensagem(core::MessageHistory::separator(), true);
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
std::optional<core::UpdateOptions> TFVELTDownload::scheduledOptions() {
    if (m_shown)
        return updateOptions();
    try {
        return core::UpdateOptions::fromSettings(m_environment, *m_paths, m_config);
    } catch (const core::Error& error) {
        SetMensagem(core::MessageHistory::separator(), true);
        SetMensagem_e_Balloon(error.message(), true);
        SetMensagem(core::MessageHistory::separator(), true);
        return std::nullopt;
    }
}

void TFVELTDownload::ensureLogFolder() const {
    const QString base = m_paths->LocalizaIni(QLatin1String(core::InstallationPaths::kVeltIni));
    const QString folder = core::PastaLog(base);
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
}

void TFVELTDownload::saveSettings() const {
    settingsFromControls().save(programFolder(), m_shownSettings);
    proxyFromControls().save(programFolder() + QLatin1String(core::ProxyFile::kFileName),
                             m_shownProxy);
}

core::DownloadSettings TFVELTDownload::settingsFromControls() const {
    core::DownloadSettings settings;
    settings.tipo = m_ui.RadioGroup1->itemIndex();
    settings.caminho = m_ui.pasta->text();
    settings.definicao = m_ui.CAMINHO_TABDEF->text();
    settings.estado = m_ui.cboUF->currentText();
    settings.acelerador = m_ui.chAcelerador->isChecked();
    settings.servidor = m_ui.cboServer->currentIndex();
    settings.passive = m_ui.chPassivo->isChecked();
    settings.descompactaInstaladores = m_ui.chDescomInstaladores->isChecked();
    return settings;
}

core::ProxyFile TFVELTDownload::proxyFromControls() const {
    core::ProxyFile proxy = m_shownProxy;
    proxy.proxy = {m_ui.edProxyServer->text(), m_ui.edProxyPort->text(),
                   m_ui.edProxyusername->text(), m_ui.edPassword->text()};
    proxy.downloadFtp = m_ui.chFTP->isChecked();
    return proxy;
}

void TFVELTDownload::HabilitaTela(bool enabled) {
    m_emUso = !enabled;
    m_tray->setAnimated(!enabled && scheduleInstalled());
    if (!enabled && !m_waitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (enabled && m_waitCursor)
        QApplication::restoreOverrideCursor();
    m_waitCursor = !enabled;
    QCoreApplication::processEvents();

    const QList<QWidget*> controls = {
        m_ui.cboUF,           m_ui.RadioGroup1, m_ui.chDescomInstaladores,
        m_ui.edProxyServer,   m_ui.edProxyPort, m_ui.Button1,
        m_ui.edProxyusername, m_ui.edPassword,  m_ui.chAcelerador,
        m_ui.chFTP,           m_ui.chPassivo,   m_ui.lista,
        m_ui.cboServer,       m_ui.BTNVERIFICA, m_ui.BTNDOWNLOAD,
        m_ui.lvSemana,        m_ui.lvHora,      m_ui.btnSalvaMsg,
        m_ui.btnLimpaMsg};
    for (QWidget* control : controls)
        control->setEnabled(enabled);
    for (QWidget* button :
         {static_cast<QWidget*>(m_ui.btnInstalar), static_cast<QWidget*>(m_ui.btnDesinstalar)}) {
        if (!button->isHidden())
            button->setEnabled(enabled);
    }
    m_ui.cbTipoInstAg->setEnabled(!scheduleInstalled());
    m_ui.btnConfigAutenticaUsuarioWindows->setEnabled(enabled &&
                                                      m_ui.cbTipoInstAg->currentIndex() == 0);
    m_ui.btnSair->setEnabled(true);
}

void TFVELTDownload::SetMensagem(const QString& mensagem, bool historico) {
    if (!historico)
        return;
    const qsizetype before = m_history.lines().size();
    m_history.add(mensagem);
    for (qsizetype i = before; i < m_history.lines().size(); ++i)
        m_ui.memoMsg->appendPlainText(m_history.lines().at(i));
}

void TFVELTDownload::SetMensagem_e_Balloon(const QString& mensagem, bool historico) {
    SetMensagem(mensagem, historico);
    m_tray->showBalloon(mensagem);
}

void TFVELTDownload::applyFolderChoice(int index) {
    core::DownloadSettings current;
    const auto folders = core::foldersForChoice(index, current, programFolder(), *m_paths);
    m_ui.pasta->setText(folders->executables);
    m_ui.CAMINHO_TABDEF->setText(folders->tableDefinitions);
}

// Folder choice: Local and Servidor fill the labels at once; Outros asks for
// both folders, each answer kept only when given.
void TFVELTDownload::RadioGroup1Click(int index) {
    if (m_ui.RadioGroup1->tag() != 0)
        return;
    if (index != 2) {
        applyFolderChoice(index);
        return;
    }
    const auto pick = [this](const QString& prompt, QLabel* label) {
        MessageBoxes::plain(prompt);
        const QString folder = FileDialogs::folder(this);
        if (!folder.isEmpty())
            label->setText(platform::withTrailingSeparator(QDir::toNativeSeparators(folder)));
    };
    pick(QStringLiteral("Selecione o Diretório onde estão os Executáveis do Sistema!"), m_ui.pasta);
    pick(QStringLiteral(
             "Selecione o Diretório onde estão os arquivos do TABDEF (Definições de tabelas)!"),
         m_ui.CAMINHO_TABDEF);
}

void TFVELTDownload::Button1Click() {
    if (const auto proxy = core::systemProxy(m_registry)) {
        m_ui.edProxyServer->setText(proxy->server);
        m_ui.edProxyPort->setText(proxy->port);
    }
}

void TFVELTDownload::cboServerChange(int index) {
    m_currentServer = core::downloadServerFor(index, m_config);
}

void TFVELTDownload::BTNVERIFICAClick() {
    runBusy(&core::Updater::VerificaAtualizacao, false, updateOptions());
}

void TFVELTDownload::BTNDOWNLOADClick() {
    runBusy(&core::Updater::EfetuaDownloads, false, updateOptions());
}

void TFVELTDownload::runBusy(void (core::Updater::*work)(bool), bool Automatico,
                             const core::UpdateOptions& options) {
    HabilitaTela(false);
    try {
        m_updater->setOptions(options);
        (m_updater.get()->*work)(Automatico);
    } catch (...) {
        HabilitaTela(true);
        throw;
    }
    HabilitaTela(true);
}

// The choices of the check and the run, as the controls hold them now.
core::UpdateOptions TFVELTDownload::updateOptions() const {
    core::UpdateOptions options;
    options.serverIndex = m_ui.cboServer->currentIndex();
    options.serverText = m_ui.cboServer->currentText();
    options.uf = m_ui.cboUF->currentText();
    options.ftp = m_ui.chFTP->isChecked();
    options.accelerator = m_ui.chAcelerador->isChecked();
    options.passive = m_ui.chPassivo->isChecked();
    options.silentInstallers = m_ui.chDescomInstaladores->isChecked();
    options.proxy = {m_ui.edProxyServer->text(), m_ui.edProxyPort->text(),
                     m_ui.edProxyusername->text(), m_ui.edPassword->text()};
    options.executablesFolder = m_ui.pasta->text();
    options.tableDefinitionsFolder = m_ui.CAMINHO_TABDEF->text();
    return options;
}

// The user ticks and unticks modules between the check and the run.
void TFVELTDownload::listaTickChanged(QTreeWidgetItem* item, int column) {
    const int index = m_ui.lista->indexOfTopLevelItem(item);
    if (column == 0 && index >= 0 && index < m_updater->rows().size())
        m_updater->rows()[index].checked = item->checkState(0) == Qt::Checked;
}

// A run that never finished (power cut, killed program) is undone before
// anything else touches the executables folder. Settings that cannot be read
// are reported by the show step.
void TFVELTDownload::recoverInterruptedRun() {
    std::optional<core::UpdateOptions> options;
    try {
        options = core::UpdateOptions::fromSettings(m_environment, *m_paths, m_config);
    } catch (const std::exception&) {
        return;
    }
    m_updater->setOptions(*options);
    m_updater->recoverInterruptedRun();
}

void TFVELTDownload::btnConfigAutenticaUsuarioWindowsClick() {
    TfrmAutenticaUsuarioWindows form(*m_paths, m_config.cipherKey, this);
    form.exec();
}

void TFVELTDownload::btnSalvaMsgClick() {
    const QString file = FileDialogs::saveFileName(
        this, QStringLiteral("Atualizador do VELT 8.0 - Salvar Histórico de Mensagens "),
        QStringLiteral("Histórico de Mensagens do Atualizador VELT 8"),
        QStringLiteral("Documentos de Texto (*.txt)"), QStringLiteral("txt"));
    if (!file.isEmpty())
        m_history.save(file);
}

void TFVELTDownload::btnLimpaMsgClick() {
    m_history.clear();
    m_ui.memoMsg->clear();
}

void TFVELTDownload::Abrir1Click() {
    showNormal();
    raise();
    activateWindow();
}

// Ends the program without the close query or the close step, so the settings
// files are not saved; the destruction step still runs.
void TFVELTDownload::Finalizar1Click() {
    if (m_emUso && !MessageBoxes::confirm(this, kInUseQuestion))
        return;
    Q_EMIT applicationEndRequested();
}

// The service cannot reach the network as the user does: its user is
// configured beside the type.
void TFVELTDownload::cbTipoInstAgChange(int index) {
    if (index != 0) {
        m_ui.btnConfigAutenticaUsuarioWindows->setEnabled(false);
        return;
    }
    MessageBoxes::attention(this, kServiceLimits, BoxIcon::Information);
    m_ui.btnConfigAutenticaUsuarioWindows->setEnabled(true);
    m_ui.btnConfigAutenticaUsuarioWindows->setFocus();
}

void TFVELTDownload::btnInstalarClick() {
    saveAndReloadSchedule();
    const core::ScheduleInstallation type = chosenScheduleType();
    if (const InputPaused paused(this); !m_scheduleInstaller->install(type))
        return;
    showScheduleInstalled(true);
    if (type == core::ScheduleInstallation::Application)
        startTrayMode();
    else
        stopTrayMode();
}

void TFVELTDownload::btnDesinstalarClick() {
    if (const InputPaused paused(this); !m_scheduleInstaller->uninstall(chosenScheduleType()))
        return;
    showScheduleInstalled(false);
    stopTrayMode();
}

// Writes the schedule of lvSemana and lvHora (GravaAgenda) and reads it back (carregaConf).
void TFVELTDownload::saveAndReloadSchedule() {
    GravaAgenda();
    if (m_schedule)
        m_schedule->carregaConf();
}

core::ScheduleInstallation TFVELTDownload::chosenScheduleType() const {
    return m_ui.cbTipoInstAg->currentIndex() == 0 ? core::ScheduleInstallation::Service
                                                  : core::ScheduleInstallation::Application;
}

void TFVELTDownload::showScheduleInstalled(bool installed) {
    m_ui.btnInstalar->setVisible(!installed);
    m_ui.cbTipoInstAg->setEnabled(!installed);
    m_ui.btnDesinstalar->setVisible(installed);
}

// The updater serves the schedule itself from now on: it waits in the tray
// and closing the window only hides it.
void TFVELTDownload::startTrayMode() {
    try {
        m_timerAg->start();
        QCoreApplication::processEvents();
        m_tray->setVisible(true);
        m_trayMode = true;
    } catch (const std::exception&) {
        stopTrayMode();
    }
}

void TFVELTDownload::stopTrayMode() {
    m_timerAg->stop();
    m_tray->setVisible(false);
    m_trayMode = false;
}

bool TFVELTDownload::scheduleInstalled() const {
    return !m_ui.btnDesinstalar->isHidden();
}

QString TFVELTDownload::programFolder() const {
    return m_environment.programFolder();
}

} // namespace app
