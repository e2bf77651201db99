#pragma once

#include <QString>

namespace core {

class InstallationPaths;

// Section LOCAL of downloadftp.ini in the program folder: the folder choice,
// the folders for "Outros", the state filter, the server and the transfer
// options, read at every show of the main window and written at its close.
struct DownloadSettings {
    static constexpr const char* kFileName = "downloadftp.ini";

    int tipo = 0;      // "Arquivos em:" 0 Local, 1 Servidor, 2 Outros
    QString caminho;   // executables folder for "Outros"
    QString definicao; // table-definitions folder for "Outros"
    QString estado;    // text of the state filter
    bool passive = false;
    bool acelerador = true;
    bool descompactaInstaladores = false;
    int servidor = 0; // selected download server, -1 for none

    // Throws ConversionError when TIPO, SERVIDOR_FTP_1 or PASSIVE_FTP does not
    // read as its type, and Error when the default table-definitions folder
    // cannot be created.
    static DownloadSettings load(const QString& programFolder, const InstallationPaths& paths);
    // Writes the keys in the order the installations expect (ESTADO is written
    // by the update check, not here). Throws Error when the file cannot be
    // written.
    void save(const QString& programFolder) const;
    // Writes ESTADO alone, as the update check does at its start.
    static void saveEstado(const QString& programFolder, const QString& estado);
};

} // namespace core
