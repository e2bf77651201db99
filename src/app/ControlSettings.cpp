/*
 * Builds, from one reading of the controls, the three forms the rest of the program takes: the
 * download settings a close saves, the proxy file, and the options of the check. Each copies
 * fields one to one, so the server index, state, accelerator, passive and installer choices reach
 * several of them unchanged.
 */
#include "app/ControlSettings.h"

namespace app {

core::DownloadSettings ControlSettings::downloadSettings() const {
    core::DownloadSettings settings;
    settings.tipo = folderChoice;
    settings.caminho = executablesFolder;
    settings.definicao = tableDefinitionsFolder;
    settings.estado = state;
    settings.acelerador = accelerator;
    settings.servidor = serverIndex;
    settings.passive = passive;
    settings.descompactaInstaladores = silentInstallers;
    return settings;
}

// Only the proxy and FTP choices are overwritten; every other field keeps the value of the file
// shown.
core::ProxyFile ControlSettings::proxyFile(const core::ProxyFile& shown) const {
    core::ProxyFile file = shown;
    file.proxy = proxy;
    file.downloadFtp = ftp;
    return file;
}

core::UpdateOptions ControlSettings::updateOptions() const {
    core::UpdateOptions options;
    options.serverIndex = serverIndex;
    options.serverText = serverText;
    options.uf = state;
    options.ftp = ftp;
    options.accelerator = accelerator;
    options.passive = passive;
    options.silentInstallers = silentInstallers;
    options.proxy = proxy;
    options.executablesFolder = executablesFolder;
    options.tableDefinitionsFolder = tableDefinitionsFolder;
    return options;
}

} // namespace app
