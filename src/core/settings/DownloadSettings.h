#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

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

    // The keys whose stored text does not read as its type: they hold their
    // defaults, and problems tells why, one line each.
    QStringList unreadKeys;
    QStringList problems;

    // A text that does not read as its type leaves its key at the default
    // (see unreadKeys). Throws Error when the file cannot be read or the
    // default table-definitions folder cannot be found or created.
    static DownloadSettings load(const QString& programFolder, const InstallationPaths& paths);
    // Writes the keys in the order the installations expect (ESTADO is written
    // by the update check, not here), all in one replacement of the file. A
    // key that was unread when the settings were shown is left as the file
    // has it unless its value has changed since: a value the file did not
    // give is never written over one it holds. Throws Error when the file
    // cannot be read or written.
    void save(const QString& programFolder, const DownloadSettings& shown) const;
    // Reads ESTADO alone: empty when the file or the key is missing. Throws
    // Error when the file cannot be read.
    static QString loadEstado(const QString& programFolder);
    // Writes ESTADO alone, as the update check does at its start.
    static void saveEstado(const QString& programFolder, const QString& estado);

    // The keys a close writes, in their order, with their texts.
    QList<std::pair<QString, QString>> entries() const;
    // Every key a close writes.
    static QStringList savedKeys();
};

} // namespace core
