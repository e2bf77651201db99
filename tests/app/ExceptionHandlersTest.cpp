/*
 * Checks how the two application-wide error handlers turn exceptions into message boxes. Each
 * check installs a handler, then reports an error through ApplicationErrorHandler::report while
 * MessageBoxes records requests instead of showing them. It then inspects the one recorded
 * request: caption, text, icon and owner. The exception window is created once with this test's
 * main window, and the later slots rely on that window being the owner of its boxes. The
 * configuration given to setUpdaterConfig is global and is put back to the defaults after use.
 */
#include "app/ExceptionHandlers.h"

#include "app/ApplicationErrorHandler.h"
#include "app/MessageBoxes.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

using app::ApplicationErrorHandler;
using app::BoxIcon;
using app::MessageBoxes;

class ExceptionHandlersTest : public QObject {
    Q_OBJECT

private:
    // The one box the handler in force shows for the error.
    static app::BoxRequest shownFor(const std::exception& error) {
        MessageBoxes::startRecording();
        ApplicationErrorHandler::report(error);
        const QList<app::BoxRequest> boxes = MessageBoxes::takeRecorded();
        MessageBoxes::stopRecording();
        if (boxes.size() != 1)
            return {nullptr, QStringLiteral("(%1 boxes)").arg(boxes.size()), {}, BoxIcon::None};
        return boxes.first();
    }

    QWidget mainWindow;

private slots:
    // Runs before the other slots: it fixes the owner of the exception window's boxes, and later
    // calls to createExceptionWindow return this same window.
    void initTestCase() { app::createExceptionWindow(&mainWindow); }

    void theMainWindowsHandlerShowsPlainBoxesWithoutOwner() {
        app::installTrataExcecao();
        const auto box = shownFor(core::Error(QStringLiteral("falhou")));
        QCOMPARE(box.caption, QStringLiteral("Atualizador"));
        QCOMPARE(box.text, QStringLiteral("O seguinte erro ocorreu.\rErro:falhou"));
        QCOMPARE(box.icon, BoxIcon::None);
        QVERIFY(box.owner == nullptr);

        // A key violation is shown as information rather than as an error.
        const auto key = shownFor(core::DatabaseError(QStringLiteral("Key violation")));
        QCOMPARE(key.caption, QStringLiteral("Informação"));
        QCOMPARE(key.icon, BoxIcon::Information);

        // Unlike the exception window's handler, this one still shows a box for an access
        // violation.
        const auto violation = shownFor(core::AccessViolation(QStringLiteral("em 0x0")));
        QCOMPARE(violation.caption, QStringLiteral("Atualizador"));
    }

    void theExceptionWindowsHandlerShowsBoxesOwnedByTheMainWindow() {
        app::installAppException();
        const auto box = shownFor(core::Error(QStringLiteral("falhou")));
        QCOMPARE(box.caption, QStringLiteral("Atenção"));
        QCOMPARE(box.text, QStringLiteral("O seguinte erro ocorreu...\rErro:falhou"));
        QCOMPARE(box.icon, BoxIcon::Information);
        QCOMPARE(box.owner, &mainWindow);

        const auto key = shownFor(core::DatabaseError(QStringLiteral("Key violation")));
        QCOMPARE(key.caption, QStringLiteral("Atenção"));
        QCOMPARE(key.icon, BoxIcon::Warning);

        // Without a debugger an access violation is silent.
        MessageBoxes::startRecording();
        ApplicationErrorHandler::report(core::AccessViolation(QStringLiteral("em 0x0")));
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
        MessageBoxes::stopRecording();
    }

    void messagesNameTheSupportOfTheConfigurationHandedOver() {
        core::UpdaterConfig config = core::UpdaterConfig::defaults();
        config.supportContact = QStringLiteral("Suporte da Prefeitura");
        app::setUpdaterConfig(config);
        app::installTrataExcecao();
        // With this error code the handler's text must include the configured support contact, as
        // checked below.
        const auto box = shownFor(core::DatabaseError(QStringLiteral("corrompido"), 335544404));
        QVERIFY2(box.text.contains(QStringLiteral("Suporte da Prefeitura")), qPrintable(box.text));
        // Restores the defaults for later slots; a failing QVERIFY2 above returns early and skips
        // this.
        app::setUpdaterConfig(core::UpdaterConfig::defaults());
    }

    void theExceptionWindowIsOneInvisibleObjectOwnedByTheApplication() {
        app::TfrmAppException* window = app::frmAppException();
        QVERIFY(window != nullptr);
        // A second call, even with no owner, returns the existing window instead of building
        // another.
        QCOMPARE(app::createExceptionWindow(nullptr), window);
        QCOMPARE(window->objectName(), QStringLiteral("frmAppException"));
        QCOMPARE(window->parent(), QCoreApplication::instance());
    }

    void locatingTheConfigurationFileInstallsTheExceptionWindowsHandler() {
        testing_support::TestEnvironment base;
        platform::OverriddenEnvironment environment(base);
        // Locating the configuration file should now switch handlers; installing the main window's
        // handler first makes that switch visible in the caption.
        app::installAppExceptionOnLocate();

        app::installTrataExcecao();
        core::InstallationPaths(environment).LocalizaIni(QStringLiteral("VELT.INI"));
        QCOMPARE(shownFor(core::Error(QStringLiteral("x"))).caption, QStringLiteral("Atenção"));

        // The family's server program keeps the main window's handler.
        environment.setProgramFilePath(base.programFolder() +
                                       QStringLiteral(" LORQ_Servidor.exe "));
        app::installTrataExcecao();
        core::InstallationPaths(environment).LocalizaIni(QStringLiteral("VELT.INI"));
        QCOMPARE(shownFor(core::Error(QStringLiteral("x"))).caption, QStringLiteral("Atualizador"));
    }
};

QTEST_MAIN(ExceptionHandlersTest)
#include "ExceptionHandlersTest.moc"
