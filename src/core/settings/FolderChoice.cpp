/*
 * Maps the "Arquivos em:" index to the pair of work folders. The local and server choices derive
 * their folders from the installation paths at each call. Outros uses the folders held in the
 * download settings.
 */
#include "core/settings/FolderChoice.h"

#include "core/settings/DownloadSettings.h"
#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"

namespace core {

std::optional<WorkFolders> foldersForChoice(int choice, const DownloadSettings& settings,
                                            const QString& programFolder,
                                            const InstallationPaths& paths) {
    switch (choice) {
    case 0:
        return WorkFolders{programFolder, paths.CaminhoSistema(QStringLiteral("TD"))};
    case 1: {
        QString executables = IniFile(paths.veltIniPath())
                                  .readString(QStringLiteral("COFIG"), QStringLiteral("CAMEXE"));
        // A missing or empty CAMEXE falls back to the installation's EXE folder.
        if (executables.isEmpty())
            executables = paths.CaminhoSistema(QStringLiteral("EXE"));
        return WorkFolders{executables, paths.CaminhoSistema(QStringLiteral("TD"))};
    }
    case 2:
        return WorkFolders{settings.caminho, settings.definicao};
    default:
        return std::nullopt;
    }
}

} // namespace core
