/*
 * Gives the free space for new files: the disk of the nearest existing folder, less 64 MiB. 100
 * MiB free gives 36 MiB; 10 MiB free gives -54 MiB.
 */
#include "core/support/FreeSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace core {

std::optional<qint64> spaceToFill(const QString& folder) {
    QString existing = QDir(folder).absolutePath();
    while (!QFileInfo::exists(existing))
        existing = QFileInfo(existing).path();
    const qint64 available = QStorageInfo(existing).bytesAvailable();
    if (available < 0)
        return std::nullopt;
    return available - kFreeSpaceMargin;
}

} // namespace core
