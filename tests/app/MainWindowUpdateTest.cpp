// The main window's "Verificar Atualizações" and "Efetuar Downloads" against
// the demonstration download server, offscreen.

#include "WindowInstallation.h"
#include "app/MessageBoxes.h"
#include "app/TFVELTDownload.h"
#include "app/TrayController.h"
#include "app/UpdaterSession.h"
#include "core/discovery/VersionProbing.h"
#include "core/install/RunJournal.h"
#include "core/schedule/MinuteTicker.h"
#include "core/settings/IniFile.h"
#include "core/settings/MessageHistory.h"
#include "core/support/Clock.h"
#include "platform/Autostart.h"
#include "platform/Environment.h"
#include "platform/RegistryStore.h"
#include "support/ChannelFolder.h"
#include "support/DemoDownloadServer.h"
#include "support/DemoManifests.h"
#include "support/FileContents.h"
#include "support/PrivateUserFolders.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using app::BoxRequest;
using app::MessageBoxes;
using testing_support::fileBytes;
using testing_support::writeFileBytes;
using namespace testing_support::demo_modules;

namespace {

// A sample installation served by its own demonstration server, and the
// window opened on it.
struct Installation {
    // Members are built in declaration order, not in the order written here, so root already
    // exists when the server and program folder use its paths. The server serves a manifest of the
    // three sample modules plus any extra modules given, and createInstallation lays out the
    // program folder under root.
    explicit Installation(const QByteArray& modules = {})
        : server(
              testing_support::demoManifest(kContabil + kPatrimonio + kTesouraria + modules, true))
        , programFolder(server.createInstallation(root.filePath(QStringLiteral("instalacao"))))
        , registry(platform::createFileRegistry(root.filePath(QStringLiteral("hkcu.ini")),
                                                root.filePath(QStringLiteral("hklm.ini"))))
        , autostart(platform::createFolderAutostart(root.filePath(QStringLiteral("autostart")))) {
        // The program file path is the program folder with "download" appended and no separator in
        // between, so the folder returned by createInstallation has to end in one.
        environment.setProgramFolder(programFolder);
        environment.setProgramFilePath(programFolder + QStringLiteral("download"));
        // The real updater binary named by VELT_DOWNLOAD_BIN is copied to that path.
        QFile::copy(qEnvironmentVariable("VELT_DOWNLOAD_BIN"), environment.programFilePath());
    }

    // The session receives references to members of this struct, so the struct must outlive every
    // session it opens.
    app::UpdaterSession::System system() { return {environment, *registry, *autostart, services}; }
    app::TFVELTDownload& open() {
        // The old window holds a reference to the old session, so it is destroyed before the
        // session it uses is replaced on the next line.
        window.reset();
        session = std::make_unique<app::UpdaterSession>(system());
        window = std::make_unique<app::TFVELTDownload>(*session);
        window->show();
        return *window;
    }
    template <typename T>
    T* control(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QString version(const char* name) const {
        // Gives the version core::VersaoArquivo reports for a file in the program folder. The
        // tests compare it before and after a run to see whether a module was replaced.
        return core::VersaoArquivo(programFolder + QLatin1String(name));
    }

    // Members are destroyed in reverse order, so the window goes before the session it references,
    // and the session goes before the registry, autostart and services it was given.
    QTemporaryDir root;
    testing_support::DemoDownloadServer server;
    QString programFolder;
    testing_support::TestEnvironment base;
    platform::OverriddenEnvironment environment{base};
    std::unique_ptr<platform::RegistryStore> registry;
    std::unique_ptr<platform::Autostart> autostart;
    testing_support::StandInServiceManager services;
    std::unique_ptr<app::UpdaterSession> session;
    std::unique_ptr<app::TFVELTDownload> window;
};

// Returns whatever time the test last stored. The tests set it and then call the ticker's
// checkClock, so a schedule sees exactly the minutes they choose.
class FixedClock : public core::Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time;
};

// Watches a check with real message boxes: counts the paintings of the wait
// panel, and when the first box shows, keeps its text and whether the
// window on the screen is what the window would paint then. Every box is
// answered No.
class ScreenWatch : public QObject {
public:
    ScreenWatch(QWidget& window, QWidget& panel)
        : m_window(window)
        , m_panel(panel) {
        // The filter is installed on the application, not on one widget, so it also sees message
        // boxes created later during the check. The destructor removes it before the watched
        // widgets could go away.
        qApp->installEventFilter(this);
    }
    ~ScreenWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each Paint event on the wait panel counts once, so a count above zero means the panel
        // was painted at least once during the check.
        if (watched == &m_panel && event->type() == QEvent::Paint)
            ++panelPaintings;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            // Only the first box is examined; later boxes are still answered but leave the
            // recorded text and screen state untouched.
            if (boxText.isEmpty()) {
                boxText = box->text();
                const QImage onScreen = m_window.screen()->grabWindow(m_window.winId()).toImage();
                // The screen's pixels for the window are compared with what the window renders at
                // that moment. A null grab, when the platform cannot read the screen, counts as
                // not up to date.
                screenUpToDate = !onScreen.isNull() && onScreen == m_window.grab().toImage();
            }
            // Answering is deferred to the box's own event loop, because clicking during its Show
            // event would act before the box is running. Using the box as context drops the call
            // if the box is destroyed first. The first button with NoRole is clicked; without one
            // the box is rejected.
            QTimer::singleShot(0, box, [box] {
                for (QAbstractButton* button : box->buttons()) {
                    if (box->buttonRole(button) == QMessageBox::NoRole)
                        return button->click();
                }
                box->reject();
            });
        }
        // Returning false lets every event reach its target unchanged.
        return false;
    }

    int panelPaintings = 0;
    QString boxText;
    bool screenUpToDate = false;

private:
    QWidget& m_window;
    QWidget& m_panel;
};

// Keeps the recorded boxes' texts in the order they were requested, so a test can compare the
// whole sequence at once.
QStringList texts(const QList<BoxRequest>& boxes) {
    QStringList result;
    for (const BoxRequest& box : boxes)
        result << box.text;
    return result;
}

} // namespace

class MainWindowUpdateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A desktop with a tray; the offscreen platform has none.
    void initTestCase() { app::TrayController::setSystemTrayAvailable(true); }
    void cleanupTestCase() { app::TrayController::setSystemTrayAvailable(std::nullopt); }
    // Each test starts with recording on, and cleanup turns it off even when a test fails midway.
    // The test that needs real boxes turns it off itself.
    void init() { MessageBoxes::startRecording(true); }
    void cleanup() { MessageBoxes::stopRecording(); }

    void theButtonsCheckDownloadAndInstall() {
        Installation installation;
        installation.open();
        installation.control<QPushButton>("BTNVERIFICA")->click();

        // The recorded question keeps its carriage returns ("\r\r"); the real box in the next test
        // shows the same text with line feeds.
        const QStringList shown = texts(MessageBoxes::takeRecorded());
        QCOMPARE(shown, QStringList({QStringLiteral("Existem 2 Arquivos Disponíveis para "
                                                    "Atualização\r\rDeseja Efetuar Download dos "
                                                    "Arquivos Agora?"),
                                     QStringLiteral("Fim da Atualização!")}));
        // contabil and patrimonio now carry the server's versions, matching the two files the
        // question counted.
        QCOMPARE(installation.version("contabil.exe"), QStringLiteral("8.4.12.3"));
        QCOMPARE(installation.version("patrimonio.exe"), QStringLiteral("8.2.5.4"));
        QVERIFY(installation.control<QPushButton>("BTNVERIFICA")->isEnabled());

        // After the run the list shows what is on disk: the installed
        // versions, and no tick left, so nothing is left to download.
        auto* list = installation.control<QTreeWidget>("lista");
        QCOMPARE(list->topLevelItemCount(), 3);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            // Column 2 and column 3 of each row are expected to agree after the run, and no row
            // keeps its tick.
            QCOMPARE(row->text(3), row->text(2));
            QCOMPARE(row->checkState(0), Qt::Unchecked);
        }
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("8.4.12.3"));
        // With no row ticked, the download button gives an error box instead of downloading.
        installation.control<QPushButton>("BTNDOWNLOAD")->click();
        QCOMPARE(texts(MessageBoxes::takeRecorded()),
                 QStringList(QStringLiteral("Ocorreram problemas e o Download não foi "
                                            "Realizado!\r\n\r\nErro: Nenhum Módulo foi "
                                            "Especificado para Download!")));
    }

    // The window paints a few times a second while it checks, yet the wait
    // panel is seen, and so is the check's outcome when the question comes.
    void theWaitPanelAndTheOutcomeAreSeen() {
        // Recording is turned off so real QMessageBox instances are shown and ScreenWatch can
        // answer them.
        MessageBoxes::stopRecording();
        Installation installation;
        app::TFVELTDownload& window = installation.open();
        // The window must be exposed before the watch starts, or a grab of the screen would have
        // nothing to compare.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ScreenWatch watch(window, *installation.control<QLabel>("pAguarde"));
        installation.control<QPushButton>("BTNVERIFICA")->click();

        QVERIFY(watch.panelPaintings > 0);
        QCOMPARE(watch.boxText, QStringLiteral("Existem 2 Arquivos Disponíveis para "
                                               "Atualização\n\nDeseja Efetuar Download dos "
                                               "Arquivos Agora?"));
        // Whatever the window painted before the question, the screen already showed it when the
        // first box appeared.
        QVERIFY(watch.screenUpToDate);
        auto* list = installation.control<QTreeWidget>("lista");
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("8.4.12.3"));
    }

    // The window's events keep running while an installer is awaited.
    void theWindowStaysResponsiveWhileAnInstallerRuns() {
        // kInstalador adds an installer module, and its archive is replaced by a shell script that
        // sleeps 2 seconds, so the run must wait about that long for it.
        Installation installation(kInstalador);
        installation.server.publishArchive(QStringLiteral("instala_tabdef.zip"),
                                           QStringLiteral("instala_tabdef.exe"),
                                           "#!/bin/sh\nsleep 2\n");
        installation.open();
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        installation.control<QPushButton>("BTNVERIFICA")->click();
        // With a 20 ms timer, 30 ticks need at least about 600 ms of event processing during the
        // click. That can only happen if the window keeps handling events while the installer
        // runs; the full 2 s would allow about 100.
        QVERIFY2(ticks >= 30, qPrintable(QString::number(ticks)));
        QCOMPARE(texts(MessageBoxes::takeRecorded()).last(), QStringLiteral("Fim da Atualização!"));
    }

    // Installed as an application, the updater waits hidden in the tray and
    // updates at the scheduled minute, without a question or a message box.
    void aScheduledMinuteUpdatesInTrayMode() {
        Installation installation;
        // The schedule is Mondays (SEG) at 08:00 and 08:30. The autostart entry marks the updater
        // as installed as an application, which makes the window start hidden.
        core::IniFile(installation.programFolder + QStringLiteral("VELT.INI"))
            .writeStrings(QStringLiteral("COFIG"),
                          {{QStringLiteral("Download_Semana"), QStringLiteral("SEG;")},
                           {QStringLiteral("Download_Hora"), QStringLiteral("08:00;08:30;")}});
        installation.autostart->add(installation.environment.programFilePath());
        // 14 December 2026 is a Monday, so both slots of the schedule fall on this day.
        const QDate monday(2026, 12, 14);
        FixedClock clock;
        // The session starts at 07:58:30, before the first slot, so building it does not trigger a
        // run.
        clock.time = QDateTime(monday, QTime(7, 58, 30));
        app::UpdaterSession session(installation.system(), {}, &clock);
        app::TFVELTDownload window(session);
        QVERIFY(window.startsHidden());
        auto* ticker = session.findChild<core::MinuteTicker*>();
        const auto at = [&](const QTime& time) {
            clock.time = QDateTime(monday, time);
            ticker->checkClock();
        };

        const QString before = installation.version("contabil.exe");
        QVERIFY(before != QStringLiteral("8.4.12.3"));
        // Each check is 200 ms into its minute. At 07:59 nothing is due, so the module stays
        // unchanged.
        at(QTime(7, 59, 0, 200));
        QCOMPARE(installation.version("contabil.exe"), before);
        at(QTime(8, 0, 0, 200));
        QCOMPARE(installation.version("contabil.exe"), QStringLiteral("8.4.12.3"));
        QCOMPARE(installation.version("patrimonio.exe"), QStringLiteral("8.2.5.4"));
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        QVERIFY(!window.EmUso());
        const QStringList afterRun = window.history().lines();
        QVERIFY(afterRun.contains(QStringLiteral("Fim da Atualização!")));
        // A further check at 08:01 adds nothing to the history, so the 08:00 slot ran only once.
        at(QTime(8, 1, 0, 200));
        QCOMPARE(window.history().lines(), afterRun);

        // Still busy at the next slot: the slot is cancelled, not queued.
        window.HabilitaTela(false);
        at(QTime(8, 30, 0, 200));
        QCOMPARE(window.history().lines().mid(afterRun.size()),
                 QStringList({core::MessageHistory::separator(),
                              QStringLiteral("Atualizador de Sistemas do VELT em uso!"),
                              QStringLiteral("O agendamento do atualizador na data 14/12/2026 as "
                                             "08:30 foi cancelado."),
                              core::MessageHistory::separator()}));
        window.HabilitaTela(true);
    }

    // Settings that cannot be read at a scheduled minute go to the history:
    // nobody is at the tray to click a message box away.
    void aScheduledMinuteWithUnreadableSettingsWaitsForNoClick() {
        Installation installation;
        core::IniFile(installation.programFolder + QStringLiteral("VELT.INI"))
            .writeStrings(QStringLiteral("COFIG"),
                          {{QStringLiteral("Download_Semana"), QStringLiteral("SEG;")},
                           {QStringLiteral("Download_Hora"), QStringLiteral("08:00;")}});
        installation.autostart->add(installation.environment.programFilePath());
        const QString settings = installation.programFolder + QStringLiteral("downloadftp.ini");
        // Replacing downloadftp.ini with a directory of the same name makes it unreadable as a
        // settings file while the path still exists.
        QFile::remove(settings);
        QDir().mkdir(settings);
        FixedClock clock;
        clock.time = QDateTime(QDate(2026, 12, 14), QTime(7, 59, 30));
        app::UpdaterSession session(installation.system(), {}, &clock);
        app::TFVELTDownload window(session);
        // Boxes raised while the window was being built are discarded, so the check below covers
        // only the scheduled minute.
        MessageBoxes::takeRecorded();
        clock.time = QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0, 200));
        session.findChild<core::MinuteTicker*>()->checkClock();
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        // Without a box to answer, the history names the settings file, and the window does not
        // stay busy.
        QVERIFY(window.history().lines().join(u'\n').contains(QStringLiteral("downloadftp.ini")));
        QVERIFY(!window.EmUso());
    }

    void anInterruptedRunIsUndoneWhenTheWindowStarts() {
        Installation installation;
        const QString contabil = installation.programFolder + QStringLiteral("contabil.exe");
        // This simulates a run cut off mid-write: the original is kept as contabil.exe_old, a
        // partial file takes its name, and the run journal lists contabil.exe on a CRLF-terminated
        // line.
        const QByteArray previous = fileBytes(contabil);
        QFile::rename(contabil, contabil + QStringLiteral("_old"));
        writeFileBytes(contabil, "meio gravado");
        writeFileBytes(installation.programFolder + QLatin1String(core::RunJournal::kFileName),
                       "contabil.exe\r\n");

        // Opening the window alone must put the original back, remove the _old copy and mention
        // the interruption in memoMsg.
        installation.open();

        QCOMPARE(fileBytes(contabil), previous);
        QVERIFY(!QFile::exists(contabil + QStringLiteral("_old")));
        QVERIFY(installation.control<QPlainTextEdit>("memoMsg")->toPlainText().contains(
            QStringLiteral("interrompida")));
    }
};

int main(int argc, char** argv) {
    // Both helpers are built before the application and, as locals of main, live until every test
    // has run.
    const testing_support::PrivateUserFolders userFolders;
    const testing_support::ChannelFolder channels;
    QApplication application(argc, argv);
    MainWindowUpdateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowUpdateTest.moc"
