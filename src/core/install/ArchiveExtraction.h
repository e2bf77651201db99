#pragma once

#include "core/support/Error.h"

#include <QString>
#include <functional>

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

// Unpacks every member of a 7z archive into folder, recreating the stored
// sub-folders and replacing existing files (a file in use keeps running from
// its old image). A name ending in ".exe" must be a 7z self-extracting
// program. Every member is checked before anything is written: members are
// files and folders inside the folder. The archive goes in whole or not at
// all: each file is written beside its place and all are renamed in at the
// end; on any failure the folder is left as it was.
// Throws ArchiveFormatError when the archive cannot be read or a member's
// data fails its checksum, and Error when the file cannot be opened, a
// member is refused, or a folder or file cannot be written.
void extractArchive(const QString& archivePath, const QString& folder,
                    const ExtractionCallbacks& callbacks = {});

// Unpacks arquivoCompactado into diretorio: true on success, false when the
// archive cannot be read or is damaged. Any other error is raised again as
// "Ocorreram problemas!!!\rErro: " + its text. After a failure of either
// kind the folder is as it was.
bool Descompacta(const QString& diretorio, const QString& arquivoCompactado,
                 const ExtractionCallbacks& callbacks = {});

} // namespace core
