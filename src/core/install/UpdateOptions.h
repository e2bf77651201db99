#pragma once

#include "core/settings/ProxySettings.h"

#include <QString>
#include <QStringList>

namespace platform {
class Environment;
}

namespace core {

class InstallationPaths;
struct UpdaterConfig;

// The choices the update check and the download-and-install run read at
// their start: the main window's controls, or the settings files when no
// window is there.
struct UpdateOptions {
    int serverIndex = -1;          // cboServer: 0 the primary server, any other the secondary
    QString serverText;            // the selector's text, as reported
    QString uf;                    // cboUF
    bool ftp = false;              // "Baixar por FTP"
    bool accelerator = false;      // "Baixar Usando Acelerador"
    bool passive = false;          // "Passive"
    bool silentInstallers = false; // "Descompactar instaladores automaticamente…"
    ProxySettings proxy;
    QString executablesFolder;      // ends with a separator
    QString tableDefinitionsFolder; // ends with a separator
    // The settings that could not be read and kept their defaults.
    QStringList settingsProblems;

    // The options as the main window holds them after its show step: read
    // from downloadftp.ini and proxi.txt in the program folder, with the
    // server names of the updater's settings file. Throws Error when a file
    // cannot be read or the folders cannot be resolved.
    static UpdateOptions fromSettings(const platform::Environment& environment,
                                      const InstallationPaths& paths, const UpdaterConfig& config);
};

} // namespace core
