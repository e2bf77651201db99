#include "core/transfer/PartFileLock.h"

#include "core/support/Error.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

// Removes path when it is a regular file that no process holds. The lock
// taken here makes a download that starts meanwhile fail its own hold.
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

void holdPartFile(QFileDevice& file) {
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        throw Error(QStringLiteral("O arquivo temporário %1 está em uso por outro download")
                        .arg(file.fileName()));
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
