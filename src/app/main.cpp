#include "app/ExceptionHandlers.h"
#include "app/SingleInstance.h"
#include "app/TFVELTDownload.h"
#include "app/UpdaterApplication.h"
#include "platform/Environment.h"
#include "platform/RegistryStore.h"

int main(int argc, char* argv[]) {
    app::UpdaterApplication application(argc, argv);
    if (QCoreApplication::arguments().value(1) != QLatin1String("ok") && app::yieldToRunningCopy())
        return 0;

    QApplication::setQuitOnLastWindowClosed(false);
    app::installAppExceptionOnLocate();
    const auto environment = platform::createSystemEnvironment();
    const auto registry = platform::createSystemRegistry();

    app::TFVELTDownload window(*environment, *registry);
    app::createExceptionWindow(&window);
    app::registerMainWindowClass(&window);
    QObject::connect(&window, &app::TFVELTDownload::applicationEndRequested, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    if (!window.startsHidden())
        window.show();
    return application.exec();
}
