#pragma once

#include "core/install/UpdateOptions.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/ProxyFile.h"
#include "core/settings/ProxySettings.h"

#include <QString>

namespace app {

// The settings as the controls of the page "Atualizações" hold them, read
// in one place (SettingsControls): the settings a close saves, the proxy
// file and the choices of the check are all made from one reading.
struct ControlSettings {
    int folderChoice = 0;           // RadioGroup1
    QString executablesFolder;      // pasta
    QString tableDefinitionsFolder; // CAMINHO_TABDEF
    QString state;                  // cboUF
    int serverIndex = -1;           // cboServer
    QString serverText;             // cboServer, as reported
    bool accelerator = false;       // chAcelerador
    bool passive = false;           // chPassivo
    bool silentInstallers = false;  // chDescomInstaladores
    bool ftp = false;               // chFTP
    core::ProxySettings proxy;      // edProxyServer, edProxyPort, edProxyusername, edPassword

    core::DownloadSettings downloadSettings() const;
    // The proxy file as shown, with these fields: what the controls do not
    // hold (the file's encoding, whether it was read) stays as it was.
    core::ProxyFile proxyFile(const core::ProxyFile& shown) const;
    core::UpdateOptions updateOptions() const;
};

} // namespace app
