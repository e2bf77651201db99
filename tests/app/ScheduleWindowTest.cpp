#include "WindowInstallation.h"
#include "app/MessageBoxes.h"
#include "app/ServiceBatchProgress.h"
#include "app/TFVELTDownload.h"
#include "app/TfrmMsgService.h"
#include "app/TrayController.h"
#include "platform/RegistryStore.h"
#include "support/ChannelFolder.h"
#include "support/FileContents.h"
#include "support/ServiceStandIns.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using app::MessageBoxes;
using app::TFVELTDownload;
using platform::RegistryHive;

namespace {

const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kServiceKey =
    QStringLiteral("SYSTEM\\CurrentControlSet\\services\\Download_VELT8_Sv");

// The installation with the service stand-ins in its program folder.
struct Installation : testing_support::WindowInstallation {
    explicit Installation(const QString& machineFile = QStringLiteral("hklm.ini"))
        : WindowInstallation(machineFile)
        , standIns(env.programFolder()) {}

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
    bool inTray() const {
        return control<QTimer>("TimerAg")->isActive() && window->tray()->isVisible() &&
               window->startsHidden();
    }
    bool outOfTray() const {
        return !control<QTimer>("TimerAg")->isActive() && !window->tray()->isVisible() &&
               !window->startsHidden();
    }
    std::optional<QVariant> machineValue(const QString& key, const QString& name) const {
        return registry->value(RegistryHive::LocalMachine, key, name);
    }

    testing_support::ServiceStandIns standIns;
};

void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace

class ScheduleWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { app::ServiceBatchProgress::setPause(std::chrono::milliseconds(0)); }
    void init() { MessageBoxes::startRecording(); }
    void cleanup() { MessageBoxes::stopRecording(); }

    void theApplicationWaitsInTheTrayOnceInstalled() {
        Installation installation;
        installation.open();
        QVERIFY(installation.offered());
        installation.control<QPushButton>("btnInstalar")->click();
        QCOMPARE(installation.machineValue(kRunKey, QStringLiteral("Download_VELT8")),
                 QVariant(installation.env.programFilePath()));
        QVERIFY(installation.installed());
        QVERIFY(installation.inTray());

        installation.control<QPushButton>("btnDesinstalar")->click();
        QVERIFY(!installation.machineValue(kRunKey, QStringLiteral("Download_VELT8")));
        QVERIFY(installation.offered());
        QVERIFY(installation.outOfTray());
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        QVERIFY(installation.standIns.serviceProgramCalls().isEmpty());
    }

    void theServiceIsInstalledThroughItsBatchFiles() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        auto* type = installation.control<QComboBox>("cbTipoInstAg");
        auto* user = installation.control<QPushButton>("btnConfigAutenticaUsuarioWindows");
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
        QCOMPARE(installation.standIns.serviceProgramCalls(), QStringList{"/INSTALL"});
        QCOMPARE(installation.standIns.systemctlCalls(), QStringList{"start DOWNLOAD_VELT8_SV"});
        QCOMPARE(installation.machineValue(kServiceKey, QStringLiteral("Description")),
                 QVariant(QStringLiteral("Utilitário de Download (Serviço) - VELT 8.0")));
        QVERIFY(installation.installed());
        QVERIFY(installation.outOfTray());
        // The progress window went with its run.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::TfrmMsgService*>(widget));

        installation.standIns.setSystemctlExit(QStringLiteral("stop"), 2);
        installation.control<QPushButton>("btnDesinstalar")->click();
        boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].owner, nullptr);
        QCOMPARE(boxes[0].caption, QStringLiteral("ATENÇÃO"));
        QCOMPARE(boxes[0].text, QStringLiteral("Serviço não pode ser finalizado com êxito!"));
        QCOMPARE(installation.standIns.serviceProgramCalls(),
                 QStringList({QStringLiteral("/INSTALL"), QStringLiteral("/UNINSTALL")}));
        QVERIFY(!installation.registry->keyExists(RegistryHive::LocalMachine, kServiceKey));
        QVERIFY(installation.offered());

        choose(type, 1);
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        QVERIFY(!user->isEnabled());
    }

    void aServiceThatDoesNotStartIsNotInstalled() {
        Installation installation;
        installation.standIns.setSystemctlExit(QStringLiteral("start"), 1);
        installation.open();
        installation.control<QComboBox>("cbTipoInstAg")->setCurrentIndex(0);
        installation.control<QPushButton>("btnInstalar")->click();
        const auto boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text, QStringLiteral("Serviço não pode ser iniciado com êxito!"));
        QCOMPARE(boxes[1].caption, QStringLiteral("Atenção"));
        QCOMPARE(boxes[1].icon, app::BoxIcon::Warning);
        QCOMPARE(boxes[1].text, QStringLiteral("Ocorreram problemas e o agendamento como serviço "
                                               "não pode ser instalado!"));
        QVERIFY(installation.offered());
        QVERIFY(!installation.registry->keyExists(RegistryHive::LocalMachine, kServiceKey));
    }

    void aRegistryThatCannotBeWrittenKeepsTheButtons() {
        // The machine's hive lies under a regular file.
        Installation installation(QStringLiteral("arquivo/hklm.ini"));
        testing_support::writeFileBytes(installation.env.path(QStringLiteral("arquivo")), "x");
        installation.open();
        installation.control<QPushButton>("btnInstalar")->click();
        const auto boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("\"Download_VELT8\"")),
                 qPrintable(boxes[0].text));
        QVERIFY(installation.offered());
        QVERIFY(installation.outOfTray());
    }

    void theStartMovesAnOlderPerUserScheduleToTheMachine() {
        Installation installation;
        installation.registry->setValue(RegistryHive::CurrentUser, kRunKey,
                                        QStringLiteral("Download_VELT8"),
                                        QStringLiteral("/antigo/download"));
        installation.open();
        QVERIFY(!installation.registry->value(RegistryHive::CurrentUser, kRunKey,
                                              QStringLiteral("Download_VELT8")));
        QCOMPARE(installation.machineValue(kRunKey, QStringLiteral("Download_VELT8")),
                 QVariant(installation.env.programFilePath()));
        QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentIndex(), 1);
        QVERIFY(installation.installed());
        QVERIFY(installation.inTray());
    }

    void theServiceKeyWinsAtTheStart() {
        Installation installation;
        installation.registry->setValue(RegistryHive::LocalMachine, kRunKey,
                                        QStringLiteral("Download_VELT8"), QStringLiteral("/x"));
        installation.registry->setValue(RegistryHive::LocalMachine, kServiceKey,
                                        QStringLiteral("Description"), QStringLiteral("x"));
        installation.registry->setValue(RegistryHive::CurrentUser, kRunKey,
                                        QStringLiteral("Download_VELT8"), QStringLiteral("/x"));
        installation.open();
        QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentIndex(), 0);
        QVERIFY(installation.installed());
        QVERIFY(installation.outOfTray());
        // The service's installation leaves the per-user value alone.
        QVERIFY(installation.registry->value(RegistryHive::CurrentUser, kRunKey,
                                             QStringLiteral("Download_VELT8")));
    }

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
            installation.registry->setValue(RegistryHive::LocalMachine, kRunKey,
                                            QStringLiteral("Download_VELT8"), QStringLiteral("/x"));
        installation.open({QStringLiteral("download"), QStringLiteral("ok"), QString(), request});
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        QCOMPARE(installation.standIns.serviceProgramCalls(),
                 type == 0 ? QStringList{"/INSTALL"} : QStringList());
        QCOMPARE(installation.machineValue(kRunKey, QStringLiteral("Download_VELT8")).has_value(),
                 type == 1 || alreadyInstalled);
        QCOMPARE(installation.installed(), type >= 0 || alreadyInstalled);
        if (type >= 0)
            QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentIndex(), type);
    }

    void theProgressWindowShowsTheOutput() {
        app::TfrmMsgService window;
        QCOMPARE(window.size(), QSize(438, 134));
        QCOMPARE(window.EvGauge1->maximum(), 3000);
        platform::ProcessLaunch launch;
        launch.program = QStringLiteral("/bin/sh");
        // "ção" in code page 850, then a line.
        launch.arguments = {QStringLiteral("-c"), QStringLiteral("printf '\\207\\306o\\r\\nfim'")};
        QCOMPARE(app::ExecutaDosNoMemo(launch, window.Memo3, window.EvGauge1),
                 std::optional<QString>(QStringLiteral("ção\r\nfim")));
        QCOMPARE(window.Memo3->toPlainText(), QStringLiteral("ção\nfim"));
        QCOMPARE(window.EvGauge1->value(), window.EvGauge1->maximum());

        launch.program = QStringLiteral("/nao/existe");
        QCOMPARE(app::ExecutaDosNoMemo(launch, window.Memo3, window.EvGauge1), std::nullopt);
        QVERIFY(window.Memo3->toPlainText().isEmpty());
    }

private:
    testing_support::ChannelFolder m_channels;
};

QTEST_MAIN(ScheduleWindowTest)
#include "ScheduleWindowTest.moc"
