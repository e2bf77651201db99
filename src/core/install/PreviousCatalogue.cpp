/*
 * Keeps a loaded catalogue with the stat identity of its file. It hands the catalogue back only
 * when that same file, now at another path, is unchanged and byte-equal to a newly fetched one.
 * keep must come before takeIfUnchanged, and each keep or take clears what was kept.
 */
#include "core/install/PreviousCatalogue.h"

#include <QFile>

namespace core {
namespace {

std::optional<struct stat> identity(const QString& file) {
    struct stat info {};
    // A path that stat cannot read, or anything other than a regular file, has no identity.
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return info;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool sameContents(const QString& first, const QString& second) {
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    // The files are compared in 256 KiB pieces. An empty read before the end, as on a read error,
    // counts as different.
    constexpr qint64 kPiece = 256 * 1024;
    while (!a.atEnd()) {
        const QByteArray piece = a.read(kPiece);
        if (piece.isEmpty() || piece != b.read(kPiece))
            return false;
    }
    return b.atEnd();
}

} // namespace

void PreviousCatalogue::keep(std::optional<Catalogue>& loaded, const QString& file) {
    m_catalogue.reset();
    const auto read = identity(file);
    if (!loaded || !read)
        return;
    m_catalogue = std::move(loaded);
    loaded.reset();
    m_identity = *read;
}

std::optional<Catalogue> PreviousCatalogue::takeIfUnchanged(const QString& movedTo,
                                                            const QString& newFile) {
    std::optional<Catalogue> kept = std::exchange(m_catalogue, std::nullopt);
    const auto moved = identity(movedTo);
    if (!kept || !moved || !sameFile(*moved, m_identity) || !sameContents(movedTo, newFile))
        return std::nullopt;
    return kept;
}

} // namespace core
