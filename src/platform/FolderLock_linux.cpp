#include "platform/Descriptor_linux.h"
#include "platform/FolderLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace platform {
namespace {

class PosixFolderLock : public FolderLock {
public:
    explicit PosixFolderLock(int fd)
        : m_fd(fd) {}

    int fd() const { return m_fd.get(); }

private:
    Descriptor m_fd;
};

// Users who share the folder share the lock file: a new one is made readable
// by all whatever the umask (a run with a strict umask must not lock the
// others out for good), and when only reading is allowed a read-only
// descriptor still takes the lock.
int openLockFile(const QByteArray& name) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int created = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0644);
    if (created >= 0) {
        ::fchmod(created, 0644);
        return created;
    }
    const int fd = ::open(name.constData(), O_RDWR | kFlags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(name.constData(), O_RDONLY | kFlags);
}

} // namespace

std::unique_ptr<FolderLock> FolderLock::acquire(const QString& lockFile,
                                                std::chrono::milliseconds timeout,
                                                const std::function<void()>& whileWaiting,
                                                bool* timedOut) {
    if (timedOut)
        *timedOut = false;
    auto lock = std::make_unique<PosixFolderLock>(openLockFile(QFile::encodeName(lockFile)));
    struct stat status {};
    if (lock->fd() < 0 || ::fstat(lock->fd(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (::flock(lock->fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return nullptr;
        if (std::chrono::steady_clock::now() >= deadline) {
            if (timedOut)
                *timedOut = true;
            return nullptr;
        }
        if (whileWaiting)
            whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lock;
}

} // namespace platform
