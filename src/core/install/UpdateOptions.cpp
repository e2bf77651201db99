/*
 * Builds UpdateOptions without a window, from the download settings, the proxy file and the server
 * names in the updater configuration.
 */
#include "core/install/UpdateOptions.h"

#include "core/settings/DownloadSettings.h"
#include "core/settings/FolderChoice.h"
#include "core/settings/ProxyFile.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "platform/Environment.h"

namespace core {

UpdateOptions UpdateOptions::fromSettings(const platform::Environment& environment,
                                          const InstallationPaths& paths,
                                          const UpdaterConfig& config) {
    const QString programFolder = environment.programFolder();
    const DownloadSettings settings = DownloadSettings::load(programFolder, paths);
    // As at the window's start: a proxi.txt this user cannot read (another
    // user's, in a shared program folder) is reported and left out.
    QStringList problems = settings.problems;
    ProxyFile proxy;
    try {
        // A proxy file that cannot be read becomes one more settings problem, and the options keep
        // a default ProxyFile's values.
        proxy = ProxyFile::load(programFolder + QLatin1String(ProxyFile::kFileName));
    } catch (const Error& error) {
        problems.append(error.message());
    }
    const auto folders = foldersForChoice(settings.tipo, settings, programFolder, paths);
    // Unlike an unreadable proxy file, a TIPO value with no folder rule stops the build with an
    // Error.
    if (!folders)
        throw Error(QStringLiteral("A escolha de pastas TIPO=%1 de %2 não é válida.")
                        .arg(settings.tipo)
                        .arg(QLatin1String(DownloadSettings::kFileName)));

    UpdateOptions options;
    options.serverIndex = settings.servidor;
    // Only indexes 0 and 1 get a server name; any other serverIndex leaves serverText empty.
    if (settings.servidor == 0)
        options.serverText = config.primaryServer.name;
    else if (settings.servidor == 1)
        options.serverText = config.secondaryServer.name;
    options.uf = settings.estado;
    options.ftp = proxy.downloadFtp;
    options.accelerator = settings.acelerador;
    options.passive = settings.passive;
    options.silentInstallers = settings.descompactaInstaladores;
    options.proxy = proxy.proxy;
    options.executablesFolder = folders->executables;
    options.tableDefinitionsFolder = folders->tableDefinitions;
    // The problems from the download settings and the proxy file travel with the options, so the
    // caller can report them.
    options.settingsProblems = problems;
    return options;
}

} // namespace core
