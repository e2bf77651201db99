#pragma once

#include "app/TFVELTDownload.h"
#include "app/UpdaterSession.h"
#include "platform/Autostart.h"
#include "platform/RegistryStore.h"
#include "platform/ServiceControl.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <memory>

namespace testing_support {

// A service manager that knows the service only when told so.
struct StandInServiceManager : platform::ServiceControl {
    Outcome start(const QString&) override { return Outcome::UnknownService; }
    Outcome stop(const QString&) override { return Outcome::UnknownService; }
    bool isInstalled(const QString& name) const override {
        return installed && name == QLatin1String("DOWNLOAD_VELT8_SV");
    }
    bool installed = false;
};

// One installation: a program folder with the updater (VELT_DOWNLOAD_BIN)
// and VELT.INI, a registry over temporary files, the machine's autostart
// entries in a temporary folder (autostartFolder, inside the installation's
// temporary folder), a stand-in service manager, and the main window with its
// session.
struct WindowInstallation {
    explicit WindowInstallation(const QString& autostartFolder = QStringLiteral("autostart"))
        : registry(platform::createFileRegistry(env.path(QStringLiteral("hkcu.ini")),
                                                env.path(QStringLiteral("hklm.ini"))))
        , autostart(platform::createFolderAutostart(env.path(autostartFolder))) {
        QFile::copy(qEnvironmentVariable("VELT_DOWNLOAD_BIN"), env.programFilePath());
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\nSO_Servidor=LINUX\nCaminho_Base_Dados=") +
                              env.path(QStringLiteral("dados/velt_8/")) + QLatin1Char('\n'));
    }

    app::TFVELTDownload& open(const QStringList& arguments = {}) {
        window.reset();
        session = std::make_unique<app::UpdaterSession>(
            app::UpdaterSession::System{env, *registry, *autostart, *services}, arguments);
        window = std::make_unique<app::TFVELTDownload>(*session);
        window->showAtStart();
        return *window;
    }

    // The schedule as an application, installed before the window opens.
    void installApplication() const { autostart->add(env.programFilePath()); }
    bool applicationInstalled() const { return autostart->starts(env.programFilePath()); }

    // The window's controls, and the session's timer TimerAg.
    template <typename T>
    T* control(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found)
            found = session->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("control %s not found", name);
        return found;
    }

    QString file(const char* name) const { return env.programFolder() + QLatin1String(name); }

    TestEnvironment env;
    std::unique_ptr<platform::RegistryStore> registry;
    std::unique_ptr<platform::Autostart> autostart;
    StandInServiceManager serviceManager;
    // The service manager the window asks: the stand-in unless a test
    // points it at another.
    const platform::ServiceControl* services = &serviceManager;
    std::unique_ptr<app::UpdaterSession> session;
    std::unique_ptr<app::TFVELTDownload> window;
};

} // namespace testing_support
