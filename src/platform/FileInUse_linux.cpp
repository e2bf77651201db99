#include "platform/Descriptor_linux.h"
#include "platform/FileInUse.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kLockAttempts = 50;
constexpr useconds_t kLockPauseUs = 10000;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool markFileInUse(QFile& file) {
    const int fd = file.handle();
    // A remover holds the lock only while it checks and removes a file: wait
    // for it, then see whether the file is still there. A file locked for
    // longer is not for us.
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat status {};
            return ::fstat(fd, &status) == 0 && status.st_nlink > 0;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        ::usleep(kLockPauseUs);
    }
    return false;
}

bool removeUnlessInUse(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a FIFO under the name cannot hold the caller.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return false;
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return false;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat named {};
    return ::lstat(name.constData(), &named) == 0 && sameFile(opened, named) &&
           ::unlink(name.constData()) == 0;
}

} // namespace platform
