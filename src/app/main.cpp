#include "app/ExceptionHandlers.h"
#include "app/SingleInstance.h"
#include "app/TFVELTDownload.h"
#include "app/UpdaterApplication.h"
#include "app/UpdaterSession.h"
#include "platform/Autostart.h"
#include "platform/Environment.h"
#include "platform/RegistryStore.h"
#include "platform/ServiceControl.h"

int main(int argc, char* argv[]) {
    app::UpdaterApplication application(argc, argv);
    // Declared before the window, so the class is released only after the
    // window's destruction step.
    app::SingleInstance instance;
    if (!instance.start(QCoreApplication::arguments().value(1) == QLatin1String("ok")))
        return 0;

    app::installAppExceptionOnLocate();
    const auto environment = platform::createSystemEnvironment();
    if (!app::installationFound(*environment))
        return 1;
    const auto registry = platform::createSystemRegistry();
    const auto autostart = platform::createSystemAutostart();
    const auto services = platform::createSystemServiceControl();

    app::UpdaterSession session({*environment, *registry, *autostart, *services},
                                QCoreApplication::arguments());
    app::TFVELTDownload window(session);
    app::createExceptionWindow(&window);
    instance.serve([&window] { window.comeForward(); });
    app::endProgramWith(window, application.termination());
    window.showAtStart();
    // A request to terminate handled before the loop runs would be lost by it.
    if (application.termination().received())
        return 0;
    return application.exec();
}
