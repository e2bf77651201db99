#pragma once

#include <QString>
#include <optional>

namespace core {

class InstallationPaths;
struct DownloadSettings;

// The two folders the main window shows: where the installed modules are and
// where the catalogue is fetched. Both end with a separator.
struct WorkFolders {
    QString executables;
    QString tableDefinitions;
};

// The folders of the choice "Arquivos em:": 0 Local (the program's folder),
// 1 Servidor (CAMEXE of VELT.INI, or the installation's EXE folder), 2 Outros
// (the folders saved in downloadftp.ini). Any other index changes nothing.
std::optional<WorkFolders> foldersForChoice(int choice, const DownloadSettings& settings,
                                            const QString& programFolder,
                                            const InstallationPaths& paths);

} // namespace core
