#include "WindowInstallation.h"
#include "app/MessageBoxes.h"
#include "app/ServiceBatchProgress.h"
#include "app/TFVELTDownload.h"
#include "app/TfrmMsgService.h"
#include "app/TrayController.h"
#include "core/settings/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/ServiceControl.h"
#include "support/ChannelFolder.h"
#include "support/FileContents.h"
#include "support/ServiceStandIns.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using app::MessageBoxes;
using app::TFVELTDownload;
using platform::RegistryHive;

namespace {

// The per-user Run key; the tests write or read its Download_VELT8 value to stand for an older
// per-user schedule.
const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

// The installation with the service stand-ins in its program folder; the
// window asks the service manager through them.
struct Installation : testing_support::WindowInstallation {
    explicit Installation(const QString& autostartFolder = QStringLiteral("autostart"))
        : WindowInstallation(autostartFolder)
        , standIns(env.programFolder())
        , systemServices(platform::createSystemServiceControl()) {
        services = systemServices.get();
    }

    // installed() and offered() are mirror images but not negations; a half-changed window
    // satisfies neither, so tests check the one they expect.
    bool installed() const {
        return control<QPushButton>("btnInstalar")->isHidden() &&
               !control<QPushButton>("btnDesinstalar")->isHidden() &&
               !control<QComboBox>("cbTipoInstAg")->isEnabled();
    }
    bool offered() const {
        return !control<QPushButton>("btnInstalar")->isHidden() &&
               control<QPushButton>("btnDesinstalar")->isHidden() &&
               control<QComboBox>("cbTipoInstAg")->isEnabled();
    }
    // In the tray means the schedule timer runs, the tray icon shows and the window starts hidden.
    // outOfTray() requires all three to be false.
    bool inTray() const {
        return control<QTimer>("TimerAg")->isActive() && window->tray()->isVisible() &&
               window->startsHidden();
    }
    bool outOfTray() const {
        return !control<QTimer>("TimerAg")->isActive() && !window->tray()->isVisible() &&
               !window->startsHidden();
    }
    bool serviceInstalled() const {
        return systemServices->isInstalled(QStringLiteral("DOWNLOAD_VELT8_SV"));
    }
    std::optional<QVariant> perUserValue() const {
        return registry->value(RegistryHive::CurrentUser, kRunKey,
                               QStringLiteral("Download_VELT8"));
    }

    testing_support::ServiceStandIns standIns;
    std::unique_ptr<platform::ServiceControl> systemServices;
};

// A folder that cannot be made: a regular file stands where its parent
// should be.
const QString kUnwritableAutostart = QStringLiteral("arquivo/autostart");

void blockAutostart(const Installation& installation) {
    // A regular file named "arquivo" makes "arquivo/autostart" impossible to create, as
    // kUnwritableAutostart requires.
    testing_support::writeFileBytes(installation.env.path(QStringLiteral("arquivo")), "x");
}

void choose(QComboBox* box, int index) {
    // setCurrentIndex does not emit activated, which Qt sends only for user choices. Emitting it
    // by hand runs the window's handling of a user's pick.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace

class ScheduleWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A desktop with a tray; the offscreen platform has none.
    void initTestCase() {
        // A zero pause keeps the batch progress from waiting between steps.
        app::ServiceBatchProgress::setPause(std::chrono::milliseconds(0));
        app::TrayController::setSystemTrayAvailable(true);
    }
    void cleanupTestCase() { app::TrayController::setSystemTrayAvailable(std::nullopt); }
    void init() { MessageBoxes::startRecording(); }
    void cleanup() { MessageBoxes::stopRecording(); }

    void theApplicationWaitsInTheTrayOnceInstalled() {
        Installation installation;
        installation.open();
        QVERIFY(installation.offered());
        installation.control<QPushButton>("btnInstalar")->click();
        QVERIFY(installation.applicationInstalled());
        QVERIFY(installation.installed());
        QVERIFY(installation.inTray());

        installation.control<QPushButton>("btnDesinstalar")->click();
        QVERIFY(!installation.applicationInstalled());
        QVERIFY(installation.offered());
        QVERIFY(installation.outOfTray());
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        // The application mode never calls the service program.
        QVERIFY(installation.standIns.serviceProgramCalls().isEmpty());
    }

    // What the user sees ticked is what VELT.INI holds: when the schedule is
    // installed, before the window closes, and at an end from the tray's
    // "Finalizar".
    void theTicksReachVeltIniAsTheyAreTicked() {
        Installation installation;
        installation.open();
        auto* days = installation.control<QListWidget>("lvSemana");
        auto* slotList = installation.control<QListWidget>("lvHora");
        // Rows 1 and 3 of lvSemana are stored as SEG and QUA, row 16 of lvHora as 08:00, and combo
        // index 1 is the application mode.
        days->item(1)->setCheckState(Qt::Checked);
        days->item(3)->setCheckState(Qt::Checked);
        slotList->item(16)->setCheckState(Qt::Checked);
        installation.control<QComboBox>("cbTipoInstAg")->setCurrentIndex(1);
        installation.control<QPushButton>("btnInstalar")->click();
        QVERIFY(installation.applicationInstalled());
        const auto stored = [&installation](const char* key) {
            return core::IniFile(installation.file("VELT.INI"))
                .readString(QStringLiteral("COFIG"), QLatin1String(key));
        };
        QCOMPARE(stored("Download_Semana"), QStringLiteral("SEG;QUA;"));
        QCOMPARE(stored("Download_Hora"), QStringLiteral("08:00;"));

        // Monday is unticked after installing; only the tray's Finalizar and the window's
        // destruction can bring that change to VELT.INI, which then holds only QUA.
        days->item(1)->setCheckState(Qt::Unchecked);
        Q_EMIT installation.window->tray()->finishRequested();
        installation.window.reset();
        QCOMPARE(stored("Download_Semana"), QStringLiteral("QUA;"));
        QCOMPARE(stored("Download_Hora"), QStringLiteral("08:00;"));
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    void theServiceIsInstalledThroughItsBatchFiles() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        auto* type = installation.control<QComboBox>("cbTipoInstAg");
        auto* user = installation.control<QPushButton>("btnConfigAutenticaUsuarioWindows");
        // Choosing the service (index 0) raises one information box owned by the window and moves
        // focus to the Windows-user button, which becomes enabled.
        choose(type, 0);
        auto boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].owner, &window);
        QCOMPARE(boxes[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(boxes[0].icon, app::BoxIcon::Information);
        QVERIFY(boxes[0].text.startsWith(
            QStringLiteral("O agendamento do atualizador com serviço é limitado")));
        QVERIFY(user->isEnabled());
        QCOMPARE(window.focusWidget(), user);

        installation.control<QPushButton>("btnInstalar")->click();
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        // Installing the service calls the service program with /INSTALL, then starts the service
        // through systemctl.
        QCOMPARE(installation.standIns.serviceProgramCalls(), QStringList{"/INSTALL"});
        QCOMPARE(installation.standIns.systemctlCalls(), QStringList{"start DOWNLOAD_VELT8_SV"});
        QVERIFY(installation.serviceInstalled());
        QVERIFY(installation.installed());
        QVERIFY(installation.outOfTray());
        // The progress window went with its run.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::TfrmMsgService*>(widget));

        // A failing stop raises an ownerless box, yet the service program is still called with
        // /UNINSTALL, and the service ends up removed.
        installation.standIns.setSystemctlExit(QStringLiteral("stop"), 2);
        installation.control<QPushButton>("btnDesinstalar")->click();
        boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].owner, nullptr);
        QCOMPARE(boxes[0].caption, QStringLiteral("ATENÇÃO"));
        QCOMPARE(boxes[0].text, QStringLiteral("Serviço não pode ser finalizado com êxito!\r\r"
                                               "O serviço DOWNLOAD_VELT8_SV não pôde ser "
                                               "finalizado."));
        QCOMPARE(installation.standIns.serviceProgramCalls(),
                 QStringList({QStringLiteral("/INSTALL"), QStringLiteral("/UNINSTALL")}));
        QVERIFY(!installation.serviceInstalled());
        QVERIFY(installation.offered());

        // Going back to the application mode raises no box and disables the Windows-user button
        // again.
        choose(type, 1);
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        QVERIFY(!user->isEnabled());
    }

    void aServiceThatDoesNotStartIsNotInstalled() {
        Installation installation;
        // When the service does not start, two boxes follow, the second a warning, and the window
        // keeps offering the installation.
        installation.standIns.setSystemctlExit(QStringLiteral("start"), 1);
        installation.open();
        installation.control<QComboBox>("cbTipoInstAg")->setCurrentIndex(0);
        installation.control<QPushButton>("btnInstalar")->click();
        const auto boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text, QStringLiteral("Serviço não pode ser iniciado com êxito!\r\r"
                                               "O serviço DOWNLOAD_VELT8_SV não pôde ser "
                                               "iniciado."));
        QCOMPARE(boxes[1].caption, QStringLiteral("Atenção"));
        QCOMPARE(boxes[1].icon, app::BoxIcon::Warning);
        QCOMPARE(boxes[1].text, QStringLiteral("Ocorreram problemas e o agendamento como serviço "
                                               "não pode ser instalado!"));
        QVERIFY(installation.offered());
    }

    // An ordinary user may not write the machine's autostart folder: the
    // reason is told once and nothing changes.
    void anAutostartFolderThatCannotBeWrittenKeepsTheButtons() {
        // One box names the folder that could not be written, and neither the buttons nor the tray
        // change.
        Installation installation(kUnwritableAutostart);
        blockAutostart(installation);
        installation.open();
        installation.control<QPushButton>("btnInstalar")->click();
        const auto boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("Não foi possível gravar o início "
                                                       "automático ") +
                                        installation.env.path(kUnwritableAutostart)),
                 qPrintable(boxes[0].text));
        QVERIFY(installation.offered());
        QVERIFY(installation.outOfTray());
    }

    void aServiceInstalledByHandIsFoundAtTheStart() {
        Installation installation;
        installation.standIns.setInstalled(true);
        installation.open();
        // A service already present when the window opens selects index 0 and shows the schedule
        // as installed, but not in the tray.
        QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentIndex(), 0);
        QVERIFY(installation.installed());
        QVERIFY(installation.outOfTray());
    }

    // Each program folder has its own entry: one installation's schedule is
    // not another's, and uninstalling one leaves the other's.
    void twoInstallationsOnOneMachineKeepTheirOwnSchedules() {
        Installation first;
        Installation second;
        // The second installation is pointed at the first one's autostart folder, so both share
        // one folder and differ only by program folder.
        second.autostart =
            platform::createFolderAutostart(first.env.path(QStringLiteral("autostart")));
        first.open();
        first.control<QPushButton>("btnInstalar")->click();
        second.open();
        QVERIFY(second.offered());
        second.control<QPushButton>("btnInstalar")->click();
        first.control<QPushButton>("btnDesinstalar")->click();
        QVERIFY(first.offered());
        // Reopening the second window makes it read its state again after the first one's
        // uninstall.
        second.window.reset();
        second.open();
        QVERIFY(second.installed());
        QVERIFY(second.inTray());
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    void theStartMovesAnOlderPerUserScheduleToTheMachine() {
        Installation installation;
        installation.registry->setValue(RegistryHive::CurrentUser, kRunKey,
                                        QStringLiteral("Download_VELT8"),
                                        QStringLiteral("/antigo/download"));
        installation.open();
        // At the start the per-user value is removed once the machine entry exists, and the
        // application mode (index 1) is selected.
        QVERIFY(!installation.perUserValue());
        QVERIFY(installation.applicationInstalled());
        QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentIndex(), 1);
        QVERIFY(installation.installed());
        QVERIFY(installation.inTray());
    }

    // The older value goes only once the machine's entry took its place.
    void aMoveThatFailsKeepsTheOlderPerUserSchedule() {
        Installation installation(kUnwritableAutostart);
        blockAutostart(installation);
        installation.registry->setValue(RegistryHive::CurrentUser, kRunKey,
                                        QStringLiteral("Download_VELT8"),
                                        QStringLiteral("/antigo/download"));
        installation.open();
        // The failed move raises one box, and the per-user value stays as it was.
        QCOMPARE(MessageBoxes::takeRecorded().size(), 1);
        QCOMPARE(installation.perUserValue(), QVariant(QStringLiteral("/antigo/download")));
        QVERIFY(installation.offered());
        QVERIFY(installation.outOfTray());
    }

    void theServiceWinsAtTheStart() {
        Installation installation;
        installation.installApplication();
        installation.standIns.setInstalled(true);
        installation.registry->setValue(RegistryHive::CurrentUser, kRunKey,
                                        QStringLiteral("Download_VELT8"), QStringLiteral("/x"));
        installation.open();
        // With both present, the service decides the mode: index 0 and out of the tray, although
        // an application entry exists.
        QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentIndex(), 0);
        QVERIFY(installation.installed());
        QVERIFY(installation.outOfTray());
        // The service's installation leaves the per-user value alone.
        QVERIFY(installation.perUserValue());
    }

    // type is the expected combo index after the request, or -1 when nothing should be installed.
    // The uppercase row shows the option is matched case-sensitively, and the last row shows a
    // request is ignored when a schedule already exists.
    void theCommandLineMayAskForAnInstallation_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("alreadyInstalled");
        QTest::addColumn<int>("type");
        QTest::newRow("serviço") << QStringLiteral("/instalar_servico") << false << 0;
        QTest::newRow("aplicação") << QStringLiteral("/instalar_aplicacao") << false << 1;
        QTest::newRow("outra caixa") << QStringLiteral("/INSTALAR_SERVICO") << false << -1;
        QTest::newRow("já instalado") << QStringLiteral("/instalar_servico") << true << -1;
    }

    void theCommandLineMayAskForAnInstallation() {
        QFETCH(QString, request);
        QFETCH(bool, alreadyInstalled);
        QFETCH(int, type);
        Installation installation;
        if (alreadyInstalled)
            installation.installApplication();
        // The request is the fourth command-line argument; the first three stay fixed across rows.
        installation.open({QStringLiteral("download"), QStringLiteral("ok"), QString(), request});
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        QCOMPARE(installation.standIns.serviceProgramCalls(),
                 type == 0 ? QStringList{"/INSTALL"} : QStringList());
        QCOMPARE(installation.applicationInstalled(), type == 1 || alreadyInstalled);
        // An earlier application install still counts as installed when the request itself does
        // nothing.
        QCOMPARE(installation.installed(), type >= 0 || alreadyInstalled);
        if (type >= 0)
            QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentIndex(), type);
    }

    void theProgressWindowShowsTheOutput() {
        app::TfrmMsgService window;
        // The progress window has a fixed size and a gauge of 3000 steps.
        QCOMPARE(window.size(), QSize(438, 134));
        QCOMPARE(window.EvGauge1->maximum(), 3000);
        platform::ProcessLaunch launch;
        launch.program = QStringLiteral("/bin/sh");
        // "ção" and the bars of a batch in code page 850, then a line of
        // one of our programs, in UTF-8, on its errors.
        launch.arguments = {QStringLiteral("-c"),
                            QStringLiteral("printf '\\207\\306o\\r\\n\\334\\334\\337\\337\\r\\n'; "
                                           "printf 'servi\\303\\247o' >&2")};
        launch.errorsInOutput = true;
        // The batch output on stdout and the UTF-8 line on stderr come back as one text with CRLF
        // line ends kept. The memo shows the same lines with plain line feeds, and the gauge ends
        // full.
        QCOMPARE(app::ExecutaDosNoMemo(launch, window.Memo3, window.EvGauge1),
                 std::optional<QString>(QStringLiteral("ção\r\n▄▄▀▀\r\nserviço")));
        QCOMPARE(window.Memo3->toPlainText(), QStringLiteral("ção\n▄▄▀▀\nserviço"));
        QCOMPARE(window.EvGauge1->value(), window.EvGauge1->maximum());

        launch.program = QStringLiteral("/nao/existe");
        // A program that cannot be started gives no text, and the memo is left empty.
        QCOMPARE(app::ExecutaDosNoMemo(launch, window.Memo3, window.EvGauge1), std::nullopt);
        QVERIFY(window.Memo3->toPlainText().isEmpty());
    }

private:
    // As a member of the test object, the channel folder lasts across every test in the class.
    testing_support::ChannelFolder m_channels;
};

QTEST_MAIN(ScheduleWindowTest)
#include "ScheduleWindowTest.moc"
