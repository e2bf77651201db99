/*
 * Tests the updater's main window, its start checks and its single-instance guard as Qt Test
 * slots. Most slots build a throwaway installation, open the window and check its controls, the
 * recorded message boxes and the files written at close or exit. Message boxes are recorded and
 * answered in place from init to cleanup, so takeRecorded in a slot returns only that slot's
 * boxes. File dialogs take their answers from a queue set with startAnswering. The single-instance
 * slots start a separate copy of the program with RunningCopy and follow its socket file by inode.
 */
#include "WindowInstallation.h"
#include "app/FileDialogs.h"
#include "app/MessageBoxes.h"
#include "app/SingleInstance.h"
#include "app/TFVELTDownload.h"
#include "app/TerminationSignals.h"
#include "app/TrayController.h"
#include "app/UpdaterApplication.h"
#include "platform/RegistryStore.h"
#include "platform/WindowClassChannel.h"
#include "support/ChannelFolder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <sys/stat.h>

using app::MessageBoxes;
using app::TFVELTDownload;
using platform::RegistryHive;

namespace {

using Installation = testing_support::WindowInstallation;

// Reads a whole file as bytes and returns an empty array when it cannot be opened, so a missing
// file makes a later contains() check fail instead of stopping the test.
QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the updater program in a program folder of its own, started as a
// process of its own with the channels of the suite and temporary folders in
// place of the user's.
struct RunningCopy {
    // The binary named by VELT_DOWNLOAD_BIN is copied next to a freshly written INI. That INI
    // points the database path into the temporary folder, so the copy finds an installation.
    explicit RunningCopy(const QStringList& arguments = {}) {
        const QString program = env.programFolder() + QStringLiteral("download");
        QFile::copy(qEnvironmentVariable("VELT_DOWNLOAD_BIN"), program);
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\nSO_Servidor=LINUX\nCaminho_Base_Dados=") +
                              env.path(QStringLiteral("dados/velt_8/")) + QLatin1Char('\n'));
        // Starts from the real environment and only overrides the listed variables, so the child
        // still finds its libraries and display settings.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // Each name gets a folder of the same name inside the test environment. Home, config,
        // cache, runtime, registry and autostart locations of the child therefore all fall inside
        // the temporary tree.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_RUNTIME_DIR", "VELT_REGISTRO", "VELT_AUTOSTART"}) {
            // The loop variable is used both as the variable name and as the folder name, for
            // example HOME maps to env.path("HOME").
            const QString folder = env.path(QLatin1String(name));
            QDir().mkpath(folder);
            variables.insert(QLatin1String(name), folder);
        }
        // A service manager that knows no service.
        variables.insert(QStringLiteral("VELT_SYSTEMCTL"), QStringLiteral("false"));
        // The environment must be set before start(); changes made afterwards would not reach the
        // running child.
        process.setProcessEnvironment(variables);
        process.start(program, arguments);
    }
    // Kills first, then waits, so the copy never outlives the test and its exit is reaped before
    // the temporary folders go away.
    ~RunningCopy() {
        process.kill();
        process.waitForFinished();
    }

    // Declared before process, so it is built first and outlives the process during destruction.
    testing_support::TestEnvironment env;
    QProcess process;
};

// Uses lstat, so a socket path is examined itself and not followed. Returns 0 when the path does
// not exist, which the tests treat as "no socket".
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Path of the user-scope socket that the holder of the main window class listens on. Comparing its
// inode tells whether the same socket file is still in place.
QString mainWindowSocket() {
    return platform::windowClassSocketPath(QLatin1String(app::kMainWindowClass),
                                           platform::ChannelScope::User);
}

// Exact notice a refused second copy shows, compared word for word in the single-instance slots.
const QString kAlreadyOpen =
    QStringLiteral("O aplicativo já se encontra aberto ou minimizado na bandeja do sistema!");

} // namespace

// QtTest runs the private slots in declaration order, with init and cleanup around each one and
// initTestCase and cleanupTestCase around the whole run.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A desktop with a tray; the offscreen platform has none.
    void initTestCase() { app::TrayController::setSystemTrayAvailable(true); }
    // Removes the override set in initTestCase, so later code sees the tray availability as it is
    // without a forced value.
    void cleanupTestCase() { app::TrayController::setSystemTrayAvailable(std::nullopt); }
    // Each test starts recording message boxes afresh, so boxes shown by an earlier test never
    // count here.
    void init() { MessageBoxes::startRecording(); }
    // Stopping the file dialog answers here keeps a queued answer a test did not use from reaching
    // the next test.
    void cleanup() {
        MessageBoxes::stopRecording();
        app::FileDialogs::stopAnswering();
    }

    void controlsHaveTheirNamesAndCaptions() {
        Installation installation;
        installation.open();
        auto* tabs = installation.control<QTabWidget>("PageControl1");
        // Three tabs, with the first one current after opening. The object names are checked as
        // well as the captions, since other code looks the pages up by name.
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Atualizações"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Agendamento"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Histórico de Mensagens"));
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("Atualizacao"));
        QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("Agenda"));
        QCOMPARE(tabs->widget(2)->objectName(), QStringLiteral("msgSistema"));

        // Pairs of object name and expected caption. The captions are UTF-8 literals, hence
        // fromUtf8 in the loop below.
        const std::pair<const char*, const char*> buttons[] = {
            {"BTNVERIFICA", "Verificar Atualizações"},
            {"BTNDOWNLOAD", "Efetuar Downloads"},
            {"btnInstalar", "&Instalar Agendamento"},
            {"btnDesinstalar", "&Desinstalar Agendamento"},
            {"btnSalvaMsg", "&Salvar"},
            {"btnLimpaMsg", "&Limpar"},
            {"btnSair", "Fechar"},
            {"Button1", "?"},
            {"chAcelerador", "Baixar Usando Acelerador"},
            {"chFTP", "Baixar por FTP"},
            {"chPassivo", "Passive"},
            {"chDescomInstaladores",
             "Descompactar instaladores automaticamente ao termino do download"}};
        for (const auto& [name, caption] : buttons)
            QCOMPARE(installation.control<QAbstractButton>(name)->text(),
                     QString::fromUtf8(caption));

        auto* states = installation.control<QComboBox>("cboUF");
        QCOMPARE(states->count(), 28);
        QCOMPARE(states->itemText(0), QStringLiteral("TODOS"));
        QCOMPARE(states->itemText(27), QStringLiteral("TO"));
        QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentText(),
                 QStringLiteral("Aplicação"));
        QCOMPARE(installation.control<QListWidget>("lvSemana")->item(6)->text(),
                 QStringLiteral("Sábado"));
        auto* times = installation.control<QListWidget>("lvHora");
        // 48 half-hour slots over a day, so item 17 is 17 × 30 = 510 minutes, that is 08:30.
        QCOMPARE(times->count(), 48);
        QCOMPARE(times->item(17)->text(), QStringLiteral("08:30"));
        QCOMPARE(installation.control<QTreeWidget>("lista")->headerItem()->text(1),
                 QStringLiteral("MÓDULOS DO SISTEMA"));
        // Both progress labels start hidden and the schedule timer stopped, since nothing is being
        // downloaded or scheduled.
        QVERIFY(installation.control<QLabel>("pAguarde")->isHidden());
        QVERIFY(installation.control<QLabel>("lblBaixando")->isHidden());
        QVERIFY(!installation.control<QTimer>("TimerAg")->isActive());
        // No schedule installed: only "&Instalar Agendamento" is offered.
        QVERIFY(!installation.control<QPushButton>("btnInstalar")->isHidden());
        QVERIFY(installation.control<QPushButton>("btnDesinstalar")->isHidden());
    }

    // Outside an installation the updater says where it looked and how to
    // point it at one, and the program ends before writing anything.
    void aStartWithoutVeltIniSaysWhereToPutTheUpdater() {
        testing_support::TestEnvironment env;
        // A bare environment has no VELT.INI beside the program, so the check fails and shows
        // exactly one box. That box names the program folder through %1 and uses \r for its line
        // breaks.
        QVERIFY(!app::installationFound(env));
        const auto boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(boxes[0].text,
                 QStringLiteral("O arquivo VELT.INI não foi encontrado na pasta do atualizador, "
                                "%1.\r\rO atualizador trabalha na pasta do programa de uma "
                                "instalação do VELT, ao lado do VELT.INI: copie para ela os "
                                "programas download e atualizador e abra-o de lá.")
                     .arg(env.programFolder()));
        // The installation fixture writes the INI, so the same check passes and shows no box.
        Installation installation;
        QVERIFY(app::installationFound(installation.env));
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    void firstStartShowsTheDefaults() {
        Installation installation;
        installation.open();
        // The first open creates proxi.txt even though nothing was saved yet.
        QVERIFY(QFile::exists(installation.file("proxi.txt")));
        // The first button of the radio group is the default folder choice.
        QCOMPARE(installation.control<QGroupBox>("RadioGroup1")
                     ->findChildren<QAbstractButton*>()
                     .at(0)
                     ->isChecked(),
                 true);
        QVERIFY(installation.control<QCheckBox>("chAcelerador")->isChecked());
        QVERIFY(!installation.control<QCheckBox>("chPassivo")->isChecked());
        QVERIFY(!installation.control<QCheckBox>("chDescomInstaladores")->isChecked());
        QCOMPARE(installation.control<QComboBox>("cboServer")->currentIndex(), 0);
        // No state is selected on a first start.
        QCOMPARE(installation.control<QComboBox>("cboUF")->currentText(), QString());
        // The folder label defaults to the program folder, and the table definitions folder to
        // TABDEF under the database path.
        QCOMPARE(installation.control<QLabel>("pasta")->text(), installation.env.programFolder());
        QCOMPARE(installation.control<QLabel>("CAMINHO_TABDEF")->text(),
                 installation.env.path(QStringLiteral("dados/VELT_8/TABDEF/")));
        // Without a catalogue file the list still holds 60 entries.
        QCOMPARE(installation.control<QTreeWidget>("lista")->topLevelItemCount(), 60);
    }

    void versionAndUpdateDateAreShownInTheCaptions() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        // Four dot-separated numbers, anchored at both ends so nothing else may surround the
        // version.
        const QRegularExpression version(QStringLiteral(R"(^\d+\.\d+\.\d+\.\d+$)"));
        const QString label = installation.control<QGroupBox>("lblVrs")->title();
        QVERIFY2(label.startsWith(QStringLiteral("Versão: ")) &&
                     label.endsWith(QStringLiteral(" [*.zip]")),
                 qPrintable(label));
        // "Versão: " and " [*.zip]" are both 8 characters long, so mid(8, size − 16) cuts out just
        // the version number.
        QVERIFY(version.match(label.mid(8, label.size() - 16)).hasMatch());
        QVERIFY(window.windowTitle().endsWith(QStringLiteral(" - [*.zip]")));

        // The program file's modification time is set to a known value, which the title must then
        // show.
        QFile program(installation.env.programFilePath());
        program.open(QIODevice::ReadWrite);
        program.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)),
                            QFileDevice::FileModificationTime);
        program.close();
        // Activating the window makes it refresh its title. QTRY_VERIFY polls until the refresh
        // shows up.
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(window.windowTitle().contains(QStringLiteral("ATUALIZADOR")));
        // The time appears as dd/MM/yyyy hh:mm:ss after "Atualizado dia".
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("VELT 8.0 - ") + label.mid(8, label.size() - 16) +
                     QStringLiteral(" [*.zip] - ATUALIZADOR - Atualizado dia 05/03/2024 14:30:15"));
    }

    void showFillsTheListFromTheCatalogueOfTheState() {
        Installation installation;
        // The catalogue sits in TABDEF under the database path, the same folder shown in
        // CAMINHO_TABDEF.
        const QString tabdef = installation.env.path(QStringLiteral("dados/VELT_8/TABDEF/"));
        QDir().mkpath(tabdef);
        QFile catalogue(tabdef + QStringLiteral("VERSAO.XML"));
        catalogue.open(QIODevice::WriteOnly);
        // Three rows: one for SP, one for RJ and one for XX.
        catalogue.write(
            R"(<DATAPACKET Version="2.0"><ROWDATA>)"
            R"(<ROW ARQUIVO="b.exe" DESCRICAO="Bê" ESTADO="SP"/>)"
            R"(<ROW ARQUIVO="a.exe" DESCRICAO="Á" ESTADO="RJ"/>)"
            R"(<ROW ARQUIVO="c.exe" DESCRICAO="Cê" ESTADO="XX"/></ROWDATA></DATAPACKET>)");
        catalogue.close();
        // Selects state SP and the second server (index 1) before the window opens.
        installation.env.writeAnsiFile(installation.file("downloadftp.ini"),
                                       QStringLiteral("[LOCAL]\nESTADO=SP\nSERVIDOR_FTP_1=1\n"));
        installation.open();
        auto* list = installation.control<QTreeWidget>("lista");
        // With state SP the RJ row is dropped, while the SP and XX rows stay. They keep the file's
        // order, b.exe before c.exe, and are not sorted.
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("b.exe"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Cê"));
        QCOMPARE(installation.control<QComboBox>("cboServer")->currentIndex(), 1);
    }

    void busySwitchDisablesTheControls() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        // HabilitaTela(false) marks the window busy, which EmUso reports, and disables the working
        // controls.
        window.HabilitaTela(false);
        QVERIFY(window.EmUso());
        for (const char* name :
             {"cboUF", "RadioGroup1", "lista", "BTNVERIFICA", "BTNDOWNLOAD", "btnInstalar",
              "lvSemana", "btnSalvaMsg", "edPassword", "cboServer"})
            QVERIFY2(!installation.control<QWidget>(name)->isEnabled(), name);
        // Fechar and the schedule type stay usable while busy, so the user can still leave or
        // change the type.
        QVERIFY(installation.control<QWidget>("btnSair")->isEnabled());
        QVERIFY(installation.control<QWidget>("cbTipoInstAg")->isEnabled());
        QVERIFY(!installation.control<QWidget>("btnConfigAutenticaUsuarioWindows")->isEnabled());

        // Passing true clears the busy flag and enables the controls again.
        window.HabilitaTela(true);
        QVERIFY(!window.EmUso());
        for (const char* name : {"cboUF", "lista", "BTNVERIFICA", "btnLimpaMsg"})
            QVERIFY2(installation.control<QWidget>(name)->isEnabled(), name);
        // Enabled only for the service type.
        QVERIFY(!installation.control<QWidget>("btnConfigAutenticaUsuarioWindows")->isEnabled());
    }

    // Closing while busy asks a yes/no question with No as default. The answer decides whether the
    // settings are saved and the end is requested.
    void closeWhileBusyAsksAndNoKeepsTheProgram() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        QSignalSpy ended(&window, &TFVELTDownload::applicationEndRequested);
        window.HabilitaTela(false);

        // setAnswer makes the recorded box return No without showing anything.
        MessageBoxes::setAnswer(false);
        QVERIFY(!window.close());
        const auto asked = MessageBoxes::takeRecorded();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(asked[0].text,
                 QStringLiteral(
                     "Atualizador de Sistemas do VELT em uso!\rDeseja realmente finaliza-lo?"));
        QVERIFY(asked[0].yesNo && asked[0].defaultNo);
        // A refused close saves nothing: the settings file does not exist yet.
        QVERIFY(!QFile::exists(installation.file("downloadftp.ini")));
        QCOMPARE(ended.count(), 0);

        MessageBoxes::setAnswer(true);
        // A proxy server is typed before the accepted close, so its saved value can be checked in
        // proxi.txt.
        installation.control<QLineEdit>("edProxyServer")->setText(QStringLiteral("proxy.local"));
        QVERIFY(window.close());
        QCOMPARE(ended.count(), 1);
        QVERIFY(QFile::exists(installation.file("downloadftp.ini")));
        QFile proxy(installation.file("proxi.txt"));
        proxy.open(QIODevice::ReadOnly);
        // Five lines ended by CRLF. The first holds the server field, and the other four are empty
        // here.
        QCOMPARE(proxy.readAll(), QByteArray("proxy.local\r\n\r\n\r\n\r\n\r\n"));
    }

    void closeWhileBusyAsksWhileInstalarIsOfferedAfterAFailedCreation() {
        Installation installation;
        // Covers the state where both schedule buttons are visible. The busy question must still
        // be asked then.
        TFVELTDownload& window = installation.open();
        // Both schedule buttons in their first state, as when the creation
        // step stops before the schedule detection.
        installation.control<QPushButton>("btnDesinstalar")->setVisible(true);
        QVERIFY(!installation.control<QPushButton>("btnInstalar")->isHidden());
        QVERIFY(!installation.control<QPushButton>("btnDesinstalar")->isHidden());

        window.HabilitaTela(false);
        MessageBoxes::setAnswer(false);
        QVERIFY(!window.close());
        const auto asked = MessageBoxes::takeRecorded();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].yesNo && asked[0].defaultNo);
        QVERIFY(
            asked[0].text.startsWith(QStringLiteral("Atualizador de Sistemas do VELT em uso!")));
    }

    void trayModeHidesInsteadOfClosing() {
        Installation installation;
        installation.installApplication();
        TFVELTDownload& window = installation.open();
        // With an application schedule installed the window opens hidden in the tray, with the
        // schedule timer running.
        QVERIFY(window.startsHidden());
        QVERIFY(!window.isVisible());
        // Until the first showing no server is selected (a scheduled run uses
        // the secondary one); the show step loads the saved choice.
        auto* server = installation.control<QComboBox>("cboServer");
        QCOMPARE(server->currentIndex(), -1);
        QVERIFY(installation.control<QTimer>("TimerAg")->isActive());
        QVERIFY(window.tray()->isVisible());
        QVERIFY(installation.control<QPushButton>("btnInstalar")->isHidden());
        // In tray mode Instalar is hidden and the schedule type is locked.
        QVERIFY(!installation.control<QComboBox>("cbTipoInstAg")->isEnabled());

        QSignalSpy ended(&window, &TFVELTDownload::applicationEndRequested);
        QSignalSpy balloons(window.tray(), &app::TrayController::balloonShown);
        // The first show loads the saved server choice, moving the index from -1 to 0.
        window.show();
        QCOMPARE(server->currentIndex(), 0);
        window.HabilitaTela(false); // busy with a schedule installed: no question
        // While busy the tray icon animates.
        QVERIFY(window.tray()->isAnimated());
        // In tray mode close hides the window and returns false. No question is asked and no end
        // is requested. One balloon says where the window went, and the settings are saved anyway.
        QVERIFY(!window.close());
        QVERIFY(!window.isVisible());
        QCOMPARE(ended.count(), 0);
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        QCOMPARE(balloons.count(), 1);
        QCOMPARE(balloons[0][0].toString(),
                 QStringLiteral("Atualizador minimizado na bandeja do sistema."));
        // Hiding to the tray adds nothing to the message history.
        QVERIFY(window.history().lines().isEmpty());
        QVERIFY(QFile::exists(installation.file("downloadftp.ini")));
    }

    // Ticks take effect at the next close and reach VELT.INI when the program
    // ends; in tray mode a close writes the record of the previous opening.
    void theScheduleListsFollowTheRecord() {
        Installation installation;
        const QString veltIni = installation.file("VELT.INI");
        // Section and keys as the program reads them. "seg" ticks Monday, item 1. Only "08:00"
        // matches a slot, item 16; "8:30" without a leading zero leaves 08:30 unticked.
        installation.env.writeAnsiFile(veltIni, QStringLiteral("[COFIG]\nDownload_Semana=seg;"
                                                               "\nDownload_Hora=08:00;8:30;\n"));
        installation.installApplication();
        TFVELTDownload& window = installation.open();
        auto* days = installation.control<QListWidget>("lvSemana");
        auto* times = installation.control<QListWidget>("lvHora");
        QCOMPARE(days->item(1)->checkState(), Qt::Checked);
        QCOMPARE(times->item(16)->checkState(), Qt::Checked);
        QCOMPARE(times->item(17)->checkState(), Qt::Unchecked);

        // Return toggles the tick of the current row only. With no current row the list stays as
        // it was.
        QTest::keyClick(times, Qt::Key_Return); // nothing selected: nothing changes
        days->setCurrentRow(5);
        // Return on row 5 ticks Friday, which is then written as SEX.
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(days->item(5)->checkState(), Qt::Checked);
        // After these changes only slot 47, 23:30, stays ticked.
        times->item(16)->setCheckState(Qt::Unchecked);
        times->item(47)->setCheckState(Qt::Checked);

        window.show();
        QVERIFY(!window.close()); // tray mode: hidden, with the ticks written
        // Days are written in upper case and separated by semicolons, each value ending in ';' and
        // each line in CRLF.
        QVERIFY(fileText(veltIni).contains("Download_Semana=SEG;SEX;\r\nDownload_Hora=23:30;\r\n"));
        window.show();
        // A second show and close with no new ticks writes the same record.
        QVERIFY(!window.close());
        QVERIFY(fileText(veltIni).contains("Download_Semana=SEG;SEX;\r\nDownload_Hora=23:30;\r\n"));
        // Unticking Monday here only reaches the file when the window is destroyed.
        days->item(1)->setCheckState(Qt::Unchecked);
        window.show();
        window.close();
        // Destroying the window runs the end-of-program write that stores the last change.
        installation.window.reset(); // the end of the program writes the rest
        QVERIFY(fileText(veltIni).contains("Download_Semana=SEX;\r\n"));
    }

    void serviceScheduleClosesWithoutAskingWhileBusy() {
        Installation installation;
        // Reports the service schedule as installed, so the window opens visible and uses the
        // service type, index 0.
        installation.serviceManager.installed = true;
        TFVELTDownload& window = installation.open();
        QVERIFY(!window.startsHidden());
        QVERIFY(!installation.control<QTimer>("TimerAg")->isActive());
        QCOMPARE(installation.control<QComboBox>("cbTipoInstAg")->currentIndex(), 0);
        // The user authentication button is enabled only for the service type.
        QVERIFY(installation.control<QWidget>("btnConfigAutenticaUsuarioWindows")->isEnabled());
        QSignalSpy ended(&window, &TFVELTDownload::applicationEndRequested);
        // With a service schedule, a busy close ends at once: no question and no box.
        window.HabilitaTela(false);
        QVERIFY(window.close());
        QCOMPARE(ended.count(), 1);
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    void finishingFromTheTrayDoesNotSaveTheSettings() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        QSignalSpy ended(&window, &TFVELTDownload::applicationEndRequested);
        // The tray menu's second action ends the program directly, so the close step that saves
        // downloadftp.ini does not run.
        window.tray()->menu()->actions().at(1)->trigger();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!QFile::exists(installation.file("downloadftp.ini")));
    }

    void historyIsWrittenAsALogAtExit() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        // With false the message is not kept in the history.
        window.SetMensagem(QStringLiteral("escondida"), false);
        QVERIFY(window.history().lines().isEmpty());
        // A CRLF inside the message shows as a plain line break in the memo.
        window.SetMensagem(QStringLiteral("linha 1\r\nlinha 2"), true);
        QCOMPARE(installation.control<QPlainTextEdit>("memoMsg")->toPlainText(),
                 QStringLiteral("linha 1\nlinha 2"));

        const QString saved = installation.env.path(QStringLiteral("salvo.txt"));
        // Queues the path the save dialog will return in place of asking the user.
        app::FileDialogs::startAnswering({saved});
        installation.control<QPushButton>("btnSalvaMsg")->click();
        QFile file(saved);
        file.open(QIODevice::ReadOnly);
        // The saved file uses CRLF after every line, including the last one.
        QCOMPARE(file.readAll(), QByteArray("linha 1\r\nlinha 2\r\n"));

        // Destroying the window writes the history as exactly one LOG_*.TXT file under
        // DownloadLog.
        installation.window.reset();
        const QStringList logs =
            QDir(installation.file("DownloadLog")).entryList({QStringLiteral("LOG_*.TXT")});
        QCOMPARE(logs.size(), 1);
    }

    void clearedHistoryWritesNoLog() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        window.SetMensagem(QStringLiteral("x"), true);
        // Clearing empties the history, so the destruction below has nothing to log and does not
        // even create the DownloadLog folder.
        installation.control<QPushButton>("btnLimpaMsg")->click();
        QVERIFY(installation.control<QPlainTextEdit>("memoMsg")->toPlainText().isEmpty());
        installation.window.reset();
        QVERIFY(!QDir(installation.file("DownloadLog")).exists());
    }

    void otherFoldersAreAskedForAndKeptOnCancel() {
        Installation installation;
        installation.open();
        auto* choice = installation.control<QGroupBox>("RadioGroup1");
        // The third button of the group selects other folders. Clicking it asks for the program
        // folder and then for the table definitions folder.
        auto* outros = choice->findChildren<QAbstractButton*>().at(2);
        const QString before = installation.control<QLabel>("CAMINHO_TABDEF")->text();

        // The first dialog answers a folder, and the empty second answer stands for a cancel.
        app::FileDialogs::startAnswering({installation.env.path(QStringLiteral("exe")), QString()});
        outros->click();
        // The chosen folder is shown with a trailing slash. The cancelled second choice keeps the
        // old TABDEF path.
        QCOMPARE(installation.control<QLabel>("pasta")->text(),
                 installation.env.path(QStringLiteral("exe/")));
        QCOMPARE(installation.control<QLabel>("CAMINHO_TABDEF")->text(), before);
        const auto prompts = MessageBoxes::takeRecorded();
        // One prompt box comes before each dialog, so two in all.
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts[0].caption, QStringLiteral("Atualizador"));
        QCOMPARE(
            prompts[1].text,
            QStringLiteral(
                "Selecione o Diretório onde estão os arquivos do TABDEF (Definições de tabelas)!"));
    }

    void systemProxyButtonFillsServerAndPort() {
        Installation installation;
        const QString key =
            QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\");
        // The system proxy is enabled and set as host:port in the current user's internet
        // settings.
        installation.registry->setValue(RegistryHive::CurrentUser, key,
                                        QStringLiteral("ProxyEnable"), 1);
        installation.registry->setValue(RegistryHive::CurrentUser, key,
                                        QStringLiteral("ProxyServer"),
                                        QStringLiteral("10.0.0.1:3128"));
        installation.open();
        installation.control<QLineEdit>("edProxyusername")->setText(QStringLiteral("joao"));
        installation.control<QPushButton>("Button1")->click();
        QCOMPARE(installation.control<QLineEdit>("edProxyServer")->text(),
                 QStringLiteral("10.0.0.1"));
        QCOMPARE(installation.control<QLineEdit>("edProxyPort")->text(), QStringLiteral("3128"));
        QCOMPARE(installation.control<QLineEdit>("edProxyusername")->text(),
                 QStringLiteral("joao"));
    }

    void badSettingIsReportedAndKeepsItsDefault() {
        Installation installation;
        // A TIPO value that is not a number is reported once at opening, quoting the bad value.
        installation.env.writeAnsiFile(installation.file("downloadftp.ini"),
                                       QStringLiteral("[LOCAL]\nTIPO=dois\n"));
        TFVELTDownload& window = installation.open();
        const auto reported = MessageBoxes::takeRecorded();
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported[0].text.contains(QStringLiteral("'dois'")));
        // The folder choice keeps its default, the program folder.
        QCOMPARE(installation.control<QLabel>("pasta")->text(), installation.env.programFolder());
        QVERIFY(window.close());
        // At close the bad value is written back unchanged and not replaced by the default.
        QVERIFY(fileText(installation.file("downloadftp.ini")).contains("TIPO=dois\r\n"));
    }

    void aCloseKeepsTheFoldersOfAFileWithABadValue() {
        Installation installation;
        // Two bad values, SERVIDOR_FTP_1 and PASSIVE_FTP, among good ones.
        installation.env.writeAnsiFile(
            installation.file("downloadftp.ini"),
            QStringLiteral("[LOCAL]\nTIPO=2\nCAMINHO=/meus/executaveis/\n"
                           "DEFINICAO=/minhas/tabelas/\nACELERADOR=0\nSERVIDOR_FTP_1=um\n"
                           "PASSIVE_FTP=banana\nDESCOMPACTA_INSTALADORES=1\n"));
        TFVELTDownload& window = installation.open();
        const auto reported = MessageBoxes::takeRecorded();
        // Both bad values are gathered into one box. The good ones, such as CAMINHO, still take
        // effect.
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported[0].text.contains(QStringLiteral("'banana'")));
        QVERIFY(reported[0].text.contains(QStringLiteral("'um'")));
        QCOMPARE(installation.control<QLabel>("pasta")->text(),
                 QStringLiteral("/meus/executaveis/"));

        installation.control<QCheckBox>("chAcelerador")->setChecked(true);
        QVERIFY(window.close());
        // The rewrite keeps every key in its order and the bad values as they were. Only
        // ACELERADOR changes, and the line ends become CRLF.
        QCOMPARE(fileText(installation.file("downloadftp.ini")),
                 QByteArray("[LOCAL]\r\nTIPO=2\r\nCAMINHO=/meus/executaveis/\r\n"
                            "DEFINICAO=/minhas/tabelas/\r\nACELERADOR=1\r\nSERVIDOR_FTP_1=um\r\n"
                            "PASSIVE_FTP=banana\r\nDESCOMPACTA_INSTALADORES=1\r\n"));
    }

    void settingsThatCouldNotBeReadAreNotWrittenOver() {
        Installation installation;
        // A configuration file in UTF-16: reported, and left alone at close.
        const QByteArray utf16("\xFF\xFE[\0L\0O\0C\0A\0L\0]\0\r\0\n\0", 20);
        QFile file(installation.file("downloadftp.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(utf16);
        file.close();
        TFVELTDownload& window = installation.open();
        const auto reported = MessageBoxes::takeRecorded();
        QCOMPARE(reported.size(), 1);
        // The report names the file, and close leaves it byte for byte as it was.
        QVERIFY(reported[0].text.contains(installation.file("downloadftp.ini")));
        QVERIFY(window.close());
        QCOMPARE(fileText(installation.file("downloadftp.ini")), utf16);
    }

    void aFileMarkedAsUtf8KeepsOneSection() {
        Installation installation;
        QFile file(installation.file("downloadftp.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Starts with the UTF-8 byte order mark.
        file.write("\xEF\xBB\xBF[LOCAL]\r\nTIPO=2\r\nCAMINHO=/exe/\r\nDEFINICAO=/td/\r\n");
        file.close();
        TFVELTDownload& window = installation.open();
        QCOMPARE(installation.control<QLabel>("pasta")->text(), QStringLiteral("/exe/"));
        QVERIFY(window.close());
        const QByteArray saved = fileText(installation.file("downloadftp.ini"));
        // The mark and the existing lines come first in the rewritten file.
        QVERIFY(saved.startsWith("\xEF\xBB\xBF[LOCAL]\r\nTIPO=2\r\nCAMINHO=/exe/\r\n"));
        // Counting the header checks that the saved file holds the [LOCAL] section just once.
        QCOMPARE(saved.count("[LOCAL]"), 1);
    }

    void aProxyFileThatCannotBeReadDoesNotStopTheStart() {
        Installation installation;
        // A folder in place of proxi.txt makes it unreadable. The start reports this once and
        // carries on.
        QDir().mkpath(installation.file("proxi.txt"));
        installation.serviceManager.installed = true;
        TFVELTDownload& window = installation.open();
        const auto reported = MessageBoxes::takeRecorded();
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported[0].text.contains(installation.file("proxi.txt")));
        // The installed schedule was still detected.
        QVERIFY(installation.control<QPushButton>("btnInstalar")->isHidden());
        QVERIFY(!installation.control<QPushButton>("btnDesinstalar")->isHidden());
        QVERIFY(window.close());
        // The close does not replace the folder with a file.
        QVERIFY(QFileInfo(installation.file("proxi.txt")).isDir());
    }

    void aProxyFileKeepsItsMode() {
        Installation installation;
        installation.env.writeAnsiFile(installation.file("proxi.txt"), QStringLiteral("proxy\n"));
        // Owner read/write plus read for group and others. The rewrite at close must keep this
        // mode.
        const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                          QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(installation.file("proxi.txt"), shared));
        QVERIFY(installation.open().close());
        QCOMPARE(QFile::permissions(installation.file("proxi.txt")), shared);
        // The content is rewritten into the five-line CRLF form while the mode stays the same.
        QCOMPARE(fileText(installation.file("proxi.txt")), QByteArray("proxy\r\n\r\n\r\n\r\n\r\n"));
    }

    void anUnreadableUpdaterConfigIsReportedAndTheDefaultsServe() {
        Installation installation;
        // A folder in place of atualizador.ini cannot be read. It is reported, and the built-in
        // defaults fill the server list.
        QDir().mkpath(installation.file("atualizador.ini"));
        installation.open();
        const auto reported = MessageBoxes::takeRecorded();
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported[0].text.contains(installation.file("atualizador.ini")));
        QCOMPARE(installation.control<QComboBox>("cboServer")->itemText(0),
                 core::UpdaterConfig::defaults().primaryServer.name);
    }

    void secondCopyYieldsToTheRunningOne() {
        // The other copy runs as its own process, so the class is held outside this test process.
        RunningCopy first;
        // The first copy opens its socket once it holds the class.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mainWindowSocket()), 30000);
        // Kept to prove later that this exact socket file was neither removed nor replaced.
        const ino_t socket = inodeOf(mainWindowSocket());
        {
            app::SingleInstance second;
            // Without "ok" a start that finds the class taken is refused and shows the
            // already-open notice.
            QVERIFY(!second.start(false));
            const auto notice = MessageBoxes::takeRecorded();
            QCOMPARE(notice.size(), 1);
            QCOMPARE(notice[0].caption, QStringLiteral("Atenção"));
            QCOMPARE(notice[0].text, kAlreadyOpen);
        }

        // A copy started with "ok" runs beside it, without taking its class:
        // the running copy's socket stays, also after that copy ends.
        {
            app::SingleInstance besides;
            // With true the start succeeds without taking the class. serve then runs and returns,
            // and the running copy's socket inode stays the same throughout.
            QVERIFY(besides.start(true));
            QVERIFY(!besides.holdsClass());
            besides.serve([] {});
            QCOMPARE(inodeOf(mainWindowSocket()), socket);
        }
        QCOMPARE(inodeOf(mainWindowSocket()), socket);
        // The running copy still answers on its socket after the side copy has ended, within the
        // 30-second limit.
        QVERIFY(platform::sendToWindowClass(QLatin1String(app::kMainWindowClass),
                                            platform::ChannelScope::User, "?", 30000));
        {
            app::SingleInstance third;
            QVERIFY(!third.start(false));
            QCOMPARE(MessageBoxes::takeRecorded().size(), 1);
        }

        // A copy that was killed leaves its socket and lock file behind; the
        // class is taken over.
        first.process.kill();
        first.process.waitForFinished();
        QVERIFY(QFile::exists(mainWindowSocket()));
        app::SingleInstance next;
        // The next start takes the class over despite the leftover socket and shows no box.
        QVERIFY(next.start(false));
        QVERIFY(next.holdsClass());
        next.serve([] {});
        QVERIFY(inodeOf(mainWindowSocket()) != 0);
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    void oneOfTwoCopiesHoldsTheClass() {
        app::SingleInstance first;
        app::SingleInstance second;
        // Within one process too, only the first start holds the class.
        QVERIFY(first.start(false));
        QVERIFY(!second.start(false));
        QVERIFY(first.holdsClass() && !second.holdsClass());
    }

    void unsafeChannelFolderStopsTheStartUnlessTheRuleIsSkipped() {
        testing_support::ChannelFolder open;
        // Makes the channel folder writable by others. The start must reject it with an error box
        // naming the folder.
        QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::WriteOther |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther);
        {
            app::SingleInstance copy;
            QVERIFY(!copy.start(false));
            const auto notice = MessageBoxes::takeRecorded();
            QCOMPARE(notice.size(), 1);
            QCOMPARE(notice[0].icon, app::BoxIcon::Error);
            QVERIFY2(notice[0].text.contains(open.path()), qPrintable(notice[0].text));
        }
        app::SingleInstance skipped;
        // With true the folder check is skipped: the start succeeds without holding the class and
        // shows no box.
        QVERIFY(skipped.start(true));
        QVERIFY(!skipped.holdsClass());
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    void finishingFromTheTrayEndsWithoutTheCloseStep() {
        // Runs once without and once with an application schedule, since tray mode changes what
        // close does.
        for (const bool trayMode : {false, true}) {
            Installation installation;
            if (trayMode)
                installation.installApplication();
            TFVELTDownload& window = installation.open();
            app::TerminationSignals termination;
            // Ties the window's end request and the termination signals to the end of the event
            // loop, so exec below returns.
            app::endProgramWith(window, termination);
            window.tray()->menu()->actions().at(0)->trigger(); // "&Abrir"
            QVERIFY(window.isVisible());
            QSignalSpy balloons(window.tray(), &app::TrayController::balloonShown);

            // Queued for after exec starts the loop, so the end request arrives while the loop is
            // running.
            QTimer::singleShot(0, &window,
                               [&window] { window.tray()->menu()->actions().at(1)->trigger(); });
            // The loop ends with code 0, and neither the tray balloon nor the settings file shows
            // that the close step ran.
            QCOMPARE(QApplication::exec(), 0);
            QCOMPARE(balloons.count(), 0);
            QVERIFY(!QFile::exists(installation.file("downloadftp.ini")));
        }
    }

    void aRequestToTerminateWritesTheLogOnce() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        app::TerminationSignals termination;
        app::endProgramWith(window, termination);
        window.SetMensagem(QStringLiteral("antes do fim"), true);
        QSignalSpy requested(&termination, &app::TerminationSignals::requested);

        // SIGTERM is raised in this process. The termination object turns it into the requested
        // signal, which is waited for for up to 30 seconds.
        std::raise(SIGTERM);
        QVERIFY(requested.wait(30000));
        QVERIFY(termination.received());
        const QDir logs(installation.file("DownloadLog"));
        const QStringList written = logs.entryList({QStringLiteral("LOG_*.TXT")});
        // Handling the request writes the history log once, holding the message given before the
        // signal.
        QCOMPARE(written.size(), 1);

        // The destruction step does not run a second time when the window goes.
        window.SetMensagem(QStringLiteral("depois do fim"), true);
        installation.window.reset();
        QFile log(logs.filePath(written[0]));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("antes do fim"));
        QVERIFY(!text.contains("depois do fim"));
    }

private:
    // No test sees or disturbs the channels of a copy running on the machine.
    testing_support::ChannelFolder m_channels;
};

// Creates the application object the widgets need and runs the slots. The moc include is required
// because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
