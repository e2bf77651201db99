#include "app/TFVELTDownload.h"

#include "app/ApplicationErrorHandler.h"
#include "app/ExceptionHandlers.h"
#include "app/FileDialogs.h"
#include "app/InputPaused.h"
#include "app/MainWindowFrontEnd.h"
#include "app/MessageBoxes.h"
#include "app/ModuleList.h"
#include "app/RadioGroup.h"
#include "app/ScheduleLists.h"
#include "app/SettingsControls.h"
#include "app/TfrmAutenticaUsuarioWindows.h"
#include "app/TrayController.h"
#include "app/UpdaterSession.h"
#include "core/discovery/ModuleRow.h"
#include "core/discovery/VersionProbing.h"
#include "core/install/Updater.h"
#include "core/schedule/ScheduleInstaller.h"
#include "core/schedule/TCONFDB.h"
#include "core/support/Error.h"
#include "platform/Environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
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

} // namespace

TFVELTDownload::TFVELTDownload(UpdaterSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_tray(new TrayController(this)) {
    m_ui.setupUi(this);
    m_frontEnd = std::make_unique<MainWindowFrontEnd>(*this, m_ui);
    m_session.attach(*this, *m_frontEnd, m_frontEnd->transfers());
    m_frontEnd->setUpdater(&m_session.updater());
    setWindowTitle(kDesignCaption);
    // Where the desktop has no tray, tray mode waits minimised on the task
    // bar, and window managers minimise only a window with that button.
    const Qt::WindowFlags minimize = TrayController::systemTrayAvailable()
                                         ? Qt::WindowFlags()
                                         : Qt::WindowFlags(Qt::WindowMinimizeButtonHint);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint | minimize);
    const core::UpdaterConfig& config = m_session.config();
    m_ui.cboServer->addItems({config.primaryServer.name, config.secondaryServer.name});
    // No server is selected until the show step loads one: a scheduled run
    // before the first showing uses the secondary server.
    m_ui.cboServer->setCurrentIndex(-1);
    m_settings = std::make_unique<SettingsControls>(m_ui);
    connectControls();
    FormCreate();
}

TFVELTDownload::~TFVELTDownload() {
    FormDestroy();
    m_session.detach();
}

void TFVELTDownload::connectControls() {
    handle(m_ui.RadioGroup1, &RadioGroup::clicked, [this](int index) { RadioGroup1Click(index); });
    handle(m_ui.Button1, &QPushButton::clicked, [this] { Button1Click(); });
    handle(m_ui.BTNVERIFICA, &QPushButton::clicked, [this] { BTNVERIFICAClick(); });
    handle(m_ui.BTNDOWNLOAD, &QPushButton::clicked, [this] { BTNDOWNLOADClick(); });
    connect(m_ui.lista, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { listaTickChanged(item, column); });
    handle(m_ui.btnSalvaMsg, &QPushButton::clicked, [this] { btnSalvaMsgClick(); });
    handle(m_ui.btnLimpaMsg, &QPushButton::clicked, [this] { btnLimpaMsgClick(); });
    connect(m_ui.btnSair, &QPushButton::clicked, this, &QWidget::close);
    handle(m_tray, &TrayController::openRequested, [this] { Abrir1Click(); });
    handle(m_tray, &TrayController::finishRequested, [this] { Finalizar1Click(); });
    handle(m_ui.btnConfigAutenticaUsuarioWindows, &QPushButton::clicked,
           [this] { btnConfigAutenticaUsuarioWindowsClick(); });
    ScheduleLists::handleKeys(m_ui.lvSemana);
    ScheduleLists::handleKeys(m_ui.lvHora);
    handle(m_ui.cbTipoInstAg, &QComboBox::activated,
           [this](int index) { cbTipoInstAgChange(index); });
    handle(m_ui.btnInstalar, &QPushButton::clicked, [this] { btnInstalarClick(); });
    handle(m_ui.btnDesinstalar, &QPushButton::clicked, [this] { btnDesinstalarClick(); });
}

// Creation step. An error ends it: the steps after the failing one are skipped.
void TFVELTDownload::FormCreate() {
    installTrataExcecao();
    try {
        m_session.loadSchedule();
        loadProxyFile();
        m_ui.PageControl1->setCurrentWidget(m_ui.Atualizacao);
        const core::ScheduleInstallation installation = m_session.detectSchedule();
        showScheduleInstalled(installation != core::ScheduleInstallation::None);
        if (installation != core::ScheduleInstallation::None)
            chooseScheduleType(installation);
        m_session.installFromCommandLine(installation);
        btnLimpaMsgClick();
        ScheduleLists::show(m_session.schedule()->AgendaDownload(), m_ui.lvSemana, m_ui.lvHora);
        HabilitaTela(true);
        m_session.recoverInterruptedRun();

        if (scheduleInstalled()) {
            const bool application = m_ui.cbTipoInstAg->currentIndex() != 0;
            m_trayMode = application;
            m_tray->setVisible(application);
            if (application)
                m_session.startScheduler();
            else
                m_session.stopScheduler();
            tellMinimized();
        } else {
            m_session.stopScheduler();
        }
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
    }
}

// A proxi.txt this user cannot read (another user's, in a shared program
// folder) is reported and the creation step goes on without it.
void TFVELTDownload::loadProxyFile() {
    try {
        m_settings->loadProxyFile(programFolder());
    } catch (const core::Error& error) {
        ApplicationErrorHandler::report(error);
    }
}

void TFVELTDownload::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        reportingErrors([this] { FormShow(); })();
}

// Show step: settings of downloadftp.ini into the controls, the folder labels
// and the module list before any check.
void TFVELTDownload::FormShow() {
    m_shown = true;
    m_ui.lblVrs->setTitle(QStringLiteral("Versão: ") +
                          core::VersaoPrograma(m_session.environment()) +
                          QStringLiteral(" [*.zip]"));
    const core::DownloadSettings settings =
        m_settings->loadSettings(programFolder(), m_session.paths());
    if (!settings.problems.isEmpty())
        ApplicationErrorHandler::report(
            core::ConversionError(settings.problems.join(QLatin1Char('\r'))));

    core::Updater& updater = m_session.updater();
    updater.rows() =
        core::startupModuleRows(m_ui.CAMINHO_TABDEF->text(), m_ui.cboUF->currentText());
    ModuleList::fill(m_ui.lista, updater.rows());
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
    setWindowTitle(QStringLiteral("VELT 8.0 - ") + core::VersaoPrograma(m_session.environment()) +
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

// Close step: the ticks the user sees reach VELT.INI and the settings are
// saved; in tray mode the window only hides. A VELT.INI that cannot be
// written is reported and keeps no window open.
void TFVELTDownload::FormClose(bool& cancel) {
    reportingErrors([this] { saveSchedule(); })();
    m_settings->save(programFolder());
    if (m_trayMode) {
        cancel = true;
        if (TrayController::systemTrayAvailable())
            hide();
        else
            showMinimized();
        QCoreApplication::processEvents();
        tellMinimized();
    }
}

// The lists hold the record since the creation step, and what the user ticked
// since: the record takes them in before it is written, so that what the
// service, the autostart entry or the next start read is what was ticked.
void TFVELTDownload::takeScheduleLists() {
    if (core::TCONFDB* schedule = m_session.schedule())
        ScheduleLists::take(schedule->AgendaDownload(), m_ui.lvSemana, m_ui.lvHora);
}

void TFVELTDownload::saveSchedule() {
    takeScheduleLists();
    m_session.saveAndReloadSchedule();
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

// Destruction step: the updater's session writes the schedule and the log of
// this window's history.
void TFVELTDownload::FormDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    takeScheduleLists();
    m_session.end(m_history);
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

std::optional<core::UpdateOptions> TFVELTDownload::shownOptions() const {
    if (!m_shown)
        return std::nullopt;
    return m_settings->read().updateOptions();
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

// Folder choice: Local and Servidor fill the labels at once; Outros asks for
// both folders, each answer kept only when given.
void TFVELTDownload::RadioGroup1Click(int index) {
    if (m_ui.RadioGroup1->tag() != 0)
        return;
    if (index != 2) {
        m_settings->showFolders(index, programFolder(), m_session.paths());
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
    m_settings->showSystemProxy(m_session.registry());
}

void TFVELTDownload::BTNVERIFICAClick() {
    m_session.runBusy(&core::Updater::VerificaAtualizacao, false,
                      m_settings->read().updateOptions());
}

void TFVELTDownload::BTNDOWNLOADClick() {
    m_session.runBusy(&core::Updater::EfetuaDownloads, false, m_settings->read().updateOptions());
}

// The user ticks and unticks modules between the check and the run.
void TFVELTDownload::listaTickChanged(QTreeWidgetItem* item, int column) {
    QList<core::ModuleRow>& rows = m_session.updater().rows();
    const int index = m_ui.lista->indexOfTopLevelItem(item);
    if (column == 0 && index >= 0 && index < rows.size())
        rows[index].checked = item->checkState(0) == Qt::Checked;
}

void TFVELTDownload::btnConfigAutenticaUsuarioWindowsClick() {
    TfrmAutenticaUsuarioWindows form(m_session.paths(), m_session.config().cipherKey, this);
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
    saveSchedule();
    const core::ScheduleInstallation type = chosenScheduleType();
    if (const InputPaused paused(this); !m_session.scheduleInstaller().install(type))
        return;
    showScheduleInstalled(true);
    if (type == core::ScheduleInstallation::Application)
        startTrayMode();
    else
        stopTrayMode();
}

void TFVELTDownload::btnDesinstalarClick() {
    if (const InputPaused paused(this);
        !m_session.scheduleInstaller().uninstall(chosenScheduleType()))
        return;
    showScheduleInstalled(false);
    stopTrayMode();
}

core::ScheduleInstallation TFVELTDownload::chosenScheduleType() const {
    return m_ui.cbTipoInstAg->currentIndex() == 0 ? core::ScheduleInstallation::Service
                                                  : core::ScheduleInstallation::Application;
}

void TFVELTDownload::chooseScheduleType(core::ScheduleInstallation type) {
    m_ui.cbTipoInstAg->setCurrentIndex(type == core::ScheduleInstallation::Service ? 0 : 1);
}

void TFVELTDownload::installSchedule(core::ScheduleInstallation type) {
    chooseScheduleType(type);
    btnInstalarClick();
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
        m_session.startScheduler();
        QCoreApplication::processEvents();
        m_tray->setVisible(true);
        m_trayMode = true;
    } catch (const std::exception&) {
        stopTrayMode();
    }
}

void TFVELTDownload::stopTrayMode() {
    m_session.stopScheduler();
    m_tray->setVisible(false);
    m_trayMode = false;
}

bool TFVELTDownload::scheduleInstalled() const {
    return !m_ui.btnDesinstalar->isHidden();
}

QString TFVELTDownload::programFolder() const {
    return m_session.environment().programFolder();
}

} // namespace app
