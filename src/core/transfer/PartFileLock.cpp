#include "core/transfer/PartFileLock.h"

#include "core/support/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

constexpr int kHoldAttempts = 3;

// Removes path when it is a regular file that no process holds.
void removeUnheld(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // No blocking open of a FIFO, no following a link planted under our name.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(name.constData());
    ::close(fd);
}

} // namespace

std::unique_ptr<PartFile> createHeldPartFile(const QString& target) {
    // A clean-up that takes the new file before it is held removes it; the
    // next one, made after that clean-up listed the folder, is safe from it.
    for (int attempt = 0; attempt < kHoldAttempts; ++attempt) {
        auto part = std::make_unique<PartFile>(target);
        if (::flock(part->device().handle(), LOCK_EX | LOCK_NB) == 0)
            return part;
    }
    throw Error(
        QStringLiteral("Não foi possível reservar um arquivo temporário para %1").arg(target));
}

void removeStalePartFiles(const QString& target) {
    const QFileInfo info(target);
    const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[0-9a-f]{8}\\.part")));
    const QDir folder = info.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (ours.match(name).hasMatch())
            removeUnheld(folder.filePath(name));
    }
}

} // namespace core
