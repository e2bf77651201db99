#pragma once

#include "core/support/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <optional>

namespace core {

// The archive cannot be read: not a 7z archive, damaged or cut short.
class ArchiveFormatError : public Error {
public:
    using Error::Error;
};

// What an extraction tells while it runs, on the thread that called it.
// Sizes come from the archive's headers; positions count unpacked bytes.
struct ExtractionCallbacks {
    // The headers have been read: the total size of all members.
    std::function<void(qint64 totalSize)> opened;
    // A member starts (the handler InicioExtracaoArquivo): name and size.
    std::function<void(const QString& name, qint64 size)> memberStarted;
    // Bytes were unpacked (the handler ProgressoExtracao): the position
    // reached in the whole archive and within the member.
    std::function<void(const QString& name, qint64 archivePosition, qint64 memberPosition)>
        progress;
};

// What an extraction may write.
struct ExtractionRules {
    // The members to unpack; the others are skipped (and returned). All when
    // not given.
    std::function<bool(const QString& member)> wanted;
    // Why a member may not be installed; such a member refuses the whole
    // archive.
    std::function<std::optional<QString>(const QString& member)> refused;
    // The most the unpacked members may take altogether, in bytes: their
    // headers are checked before anything is written, and their data as it
    // comes, so a member that lies about its size stops the extraction.
    qint64 sizeLimit = std::numeric_limits<qint64>::max();
    // Asked once every member is unpacked, before any is put in place: why
    // the files may not be installed, given each file's member name and the
    // file its data now fills. A reason refuses the whole archive.
    std::function<std::optional<QString>(const QHash<QString, QString>& unpacked)> unpackedRefused;
};

// Unpacks the members of a 7z archive into folder, recreating the stored
// sub-folders and replacing existing files (a file in use keeps running from
// its old image). A name ending in ".exe" must be a 7z self-extracting
// program. Every member is checked before anything is written: members are
// files and folders inside the folder, not refused by the rules, within the
// size limit and the folder's free space; once unpacked, every file may
// still be refused by the rules. The archive goes in whole or not
// at all: each file is written beside its place and all are renamed in at
// the end; on any failure the folder is left as it was. Returns the members
// skipped as not wanted.
// Throws ArchiveFormatError when the archive cannot be read or a member's
// data fails its checksum, and Error when the file cannot be opened, a
// member or an unpacked file is refused, the members are too large, or a folder or file cannot
// be written.
QStringList extractArchive(const QString& archivePath, const QString& folder,
                           const ExtractionCallbacks& callbacks = {},
                           const ExtractionRules& rules = {});

// Unpacks arquivoCompactado into diretorio: true on success, false when the
// archive cannot be read or is damaged. Any other error is raised again as
// "Ocorreram problemas!!!\rErro: " + its text. After a failure of either
// kind the folder is as it was.
bool Descompacta(const QString& diretorio, const QString& arquivoCompactado,
                 const ExtractionCallbacks& callbacks = {});

} // namespace core
