#pragma once

#include "app/TFVELTDownload.h"
#include "platform/RegistryStore.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <memory>

namespace testing_support {

// One installation: a program folder with the updater (VELT_DOWNLOAD_BIN)
// and VELT.INI, a registry over temporary files, and the main window.
struct WindowInstallation {
    explicit WindowInstallation(const QString& machineFile = QStringLiteral("hklm.ini"))
        : registry(platform::createFileRegistry(env.path(QStringLiteral("hkcu.ini")),
                                                env.path(machineFile))) {
        QFile::copy(qEnvironmentVariable("VELT_DOWNLOAD_BIN"), env.programFilePath());
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\nSO_Servidor=LINUX\nCaminho_Base_Dados=") +
                              env.path(QStringLiteral("dados/velt_8/")) + QLatin1Char('\n'));
    }

    app::TFVELTDownload& open(const QStringList& arguments = {}) {
        window = std::make_unique<app::TFVELTDownload>(env, *registry, arguments);
        if (!window->startsHidden())
            window->show();
        return *window;
    }

    template <typename T>
    T* control(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("control %s not found", name);
        return found;
    }

    QString file(const char* name) const { return env.programFolder() + QLatin1String(name); }

    TestEnvironment env;
    std::unique_ptr<platform::RegistryStore> registry;
    std::unique_ptr<app::TFVELTDownload> window;
};

} // namespace testing_support
