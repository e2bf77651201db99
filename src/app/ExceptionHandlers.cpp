/*
 * Turns an escaped exception into message boxes through two handlers that differ only in handler
 * kind and box owner. Both go through present, which describes the error and translates it into
 * notices. The translation uses the handler kind, whether a debugger is attached, and the stored
 * configuration. The exception window and the configuration are function-local statics, made on
 * first use.
 */
#include "app/ExceptionHandlers.h"

#include "app/ApplicationErrorHandler.h"
#include "app/MessageBoxes.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/UpdaterConfig.h"
#include "core/errors/ErrorTranslation.h"
#include "platform/Environment.h"

#include <QCoreApplication>

namespace app {
namespace {

// The QPointer turns null if the application object deletes the window.
QPointer<TfrmAppException>& exceptionWindow() {
    static QPointer<TfrmAppException> window;
    return window;
}

core::UpdaterConfig& updaterConfig() {
    // The defaults until setUpdaterConfig replaces them.
    static core::UpdaterConfig config = core::UpdaterConfig::defaults();
    return config;
}

void present(const std::exception& error, core::ExceptionHandler handler, QWidget* mainWindow) {
    const QList<core::Notice> notices = core::translateError(
        core::describeError(error), handler,
        platform::createSystemEnvironment()->debuggerAttached(), updaterConfig());
    // A box gets an owner only when the notice is owned and a main window was given; TrataExcecao
    // passes nullptr, so its boxes never have one.
    for (const core::Notice& notice : notices)
        MessageBoxes::show({notice.owned ? mainWindow : nullptr, notice.caption, notice.text,
                            static_cast<BoxIcon>(notice.icon), false, false});
}

} // namespace

void TrataExcecao(const std::exception& error) {
    present(error, core::ExceptionHandler::TrataExcecao, nullptr);
}

TfrmAppException::TfrmAppException(QObject* owner)
    : QObject(owner) {
    setObjectName(QStringLiteral("frmAppException"));
}

void TfrmAppException::AppException(const std::exception& error) {
    present(error, core::ExceptionHandler::AppException, m_mainWindow);
}

TfrmAppException* frmAppException() {
    return exceptionWindow();
}

TfrmAppException* createExceptionWindow(QWidget* mainWindow) {
    // Made at most once, owned by the application object. A later call with nullptr keeps the main
    // window given earlier.
    if (!exceptionWindow())
        exceptionWindow() = new TfrmAppException(QCoreApplication::instance());
    if (mainWindow != nullptr)
        exceptionWindow()->setMainWindow(mainWindow);
    return exceptionWindow();
}

void setUpdaterConfig(const core::UpdaterConfig& config) {
    updaterConfig() = config;
}

void installTrataExcecao() {
    ApplicationErrorHandler::install(TrataExcecao);
}

void installAppException() {
    TfrmAppException* window = createExceptionWindow(nullptr);
    // The window is captured through a QPointer, so the handler does nothing once the window is
    // gone.
    ApplicationErrorHandler::install(
        [window = QPointer<TfrmAppException>(window)](const std::exception& error) {
            if (window)
                window->AppException(error);
        });
}

void installAppExceptionOnLocate() {
    core::InstallationPaths::setLocateHook(installAppException);
}

} // namespace app
