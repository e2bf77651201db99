// The main window in tray mode on a desktop without a tray (GNOME as it comes,
// a bare window manager), whose notification service takes the balloon's
// place. The desktop's answer is fixed: the offscreen platform has no tray.

#include "WindowInstallation.h"
#include "app/MessageBoxes.h"
#include "app/SingleInstance.h"
#include "app/TFVELTDownload.h"
#include "app/TrayController.h"
#include "support/ChannelFolder.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateUserFolders.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

using app::MessageBoxes;
using app::TrayController;

namespace {

const QString kMinimizedNotice = QStringLiteral("Atualizador minimizado na bandeja do sistema.");

// The desktop's notification service, as the session bus offers it.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList shown; // title and text of each, one line apart

public Q_SLOTS:
    uint Notify(const QString& application, uint replaces, const QString& icon,
                const QString& title, const QString& text, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        Q_UNUSED(application);
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        shown << title + QLatin1Char('\n') + text;
        return uint(shown.size());
    }
};

bool minimized(const QWidget& window) {
    return window.isVisible() && window.isMinimized();
}

} // namespace

class TraylessDesktopTest : public QObject {
    Q_OBJECT

public:
    explicit TraylessDesktopTest(QString busAddress)
        : m_busAddress(std::move(busAddress)) {}

private Q_SLOTS:
    void initTestCase() {
        TrayController::setSystemTrayAvailable(false);
        if (m_busAddress.isEmpty())
            QSKIP("dbus-daemon could not be started");
        QDBusConnection bus =
            QDBusConnection::connectToBus(m_busAddress, QStringLiteral("notificacoes"));
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                   &m_notifications, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void cleanupTestCase() { TrayController::setSystemTrayAvailable(std::nullopt); }
    void init() {
        TrayController::setSystemTrayAvailable(false);
        MessageBoxes::startRecording();
        m_notifications.shown.clear();
    }
    void cleanup() { MessageBoxes::stopRecording(); }

    // The task bar reaches the window: minimised at the start and after the
    // close box, never hidden. No notice tells of a tray that is not there.
    void trayModeMinimisesTheWindow() {
        testing_support::WindowInstallation installation;
        installation.installApplication();
        app::TFVELTDownload& window = installation.open();
        QVERIFY(!window.startsHidden());
        QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(minimized(window));
        QVERIFY(installation.control<QTimer>("TimerAg")->isActive());

        window.showNormal();
        QVERIFY(!window.close());
        QVERIFY(minimized(window));
        QVERIFY(installation.control<QTimer>("TimerAg")->isActive());
        QVERIFY(QFile::exists(installation.file("downloadftp.ini")));

        QTest::qWait(200);
        QVERIFY(!window.history().lines().contains(kMinimizedNotice));
        QVERIFY(m_notifications.shown.isEmpty());
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    // What the balloon would have said is in the history and in a
    // notification of the desktop.
    void balloonsBecomeDesktopNotifications() {
        testing_support::WindowInstallation installation;
        installation.installApplication();
        app::TFVELTDownload& window = installation.open();
        window.SetMensagem_e_Balloon(QStringLiteral("Fim da Atualização!"), true);
        QCOMPARE(window.history().lines(), QStringList{QStringLiteral("Fim da Atualização!")});
        QTRY_COMPARE(m_notifications.shown,
                     QStringList{QStringLiteral("Atualizador de Sistemas - VELT 8.0\n"
                                                "Fim da Atualização!")});
    }

    // A second start says the updater is open, then this copy's window comes
    // up out of the task bar.
    void aSecondStartBringsTheWindowUp() {
        testing_support::WindowInstallation installation;
        installation.installApplication();
        app::SingleInstance first;
        QVERIFY(first.start(false));
        app::TFVELTDownload& window = installation.open();
        first.serve([&window] { window.comeForward(); });
        QVERIFY(minimized(window));

        bool secondWentOn = true;
        std::thread second([&secondWentOn] {
            app::SingleInstance copy;
            secondWentOn = copy.start(false);
        });
        QTRY_VERIFY(window.isVisible() && !window.isMinimized());
        second.join();
        QVERIFY(!secondWentOn);
        const auto boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("O aplicativo já se encontra aberto ou minimizado "
                                               "na bandeja do sistema!"));
    }

    // With a tray the window waiting there stays hidden.
    void withATrayTheHiddenWindowStaysHidden() {
        TrayController::setSystemTrayAvailable(true);
        testing_support::WindowInstallation installation;
        installation.installApplication();
        app::SingleInstance first;
        QVERIFY(first.start(false));
        app::TFVELTDownload& window = installation.open();
        first.serve([&window] { window.comeForward(); });
        QVERIFY(window.startsHidden());

        // Answered once the window was asked for.
        std::atomic<bool> answered = false;
        std::thread second([&answered] {
            app::SingleInstance::activateRunningCopy();
            answered = true;
        });
        QTRY_VERIFY(answered);
        second.join();
        QVERIFY(!window.isVisible());
    }

private:
    QString m_busAddress;
    NotificationService m_notifications;
};

int main(int argc, char** argv) {
    const testing_support::PrivateUserFolders userFolders;
    const testing_support::ChannelFolder channels;
    const testing_support::PrivateSessionBus bus;
    QApplication application(argc, argv);
    TraylessDesktopTest test(bus.address());
    return QTest::qExec(&test, argc, argv);
}

#include "TraylessDesktopTest.moc"
