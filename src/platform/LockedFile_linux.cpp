/*
 * Opens a file by path and holds an exclusive flock lock on it for as long as a PosixLockedFile
 * lives; through that object callers append to the file, read it from the start and remove it.
 * tryLock and createNew open the file with the same flags and pass the descriptor to lockOpened.
 * lockOpened keeps the file only if it is regular, can be locked without waiting, and its path
 * still names the opened inode. Reads use pread from offset 0 and leave the file position alone,
 * while each append seeks to the end and flushes with fdatasync.
 */
#include "platform/Descriptor_linux.h"
#include "platform/LockedFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

class PosixLockedFile : public LockedFile {
public:
    PosixLockedFile(int fd, QByteArray path)
        : m_fd(fd)
        , m_path(std::move(path)) {}

    bool append(const QByteArray& bytes) override {
        // Positions at the current end on every call, so bytes land after everything written so
        // far, whatever readStart read.
        if (::lseek(m_fd.get(), 0, SEEK_END) < 0)
            return false;
        // True only when the write succeeded and fdatasync reported the data flushed to storage.
        return writeWhole(m_fd.get(), bytes) && ::fdatasync(m_fd.get()) == 0;
    }

    QByteArray readAll() override { return readStart(std::numeric_limits<qint64>::max()); }

    QByteArray readStart(qint64 limit) override {
        QByteArray contents;
        char buffer[4096];
        off_t offset = 0;
        ssize_t count = 0;
        // Stops once limit bytes are gathered or pread returns 0 (end of file) or -1 (error). For
        // example, limit 5000 takes two 4096-byte reads, 8192 bytes in all, and left trims them to
        // 5000.
        while (contents.size() < limit &&
               (count = ::pread(m_fd.get(), buffer, sizeof buffer, offset)) > 0) {
            contents.append(buffer, count);
            offset += count;
        }
        return contents.left(limit);
    }

    // Removes only the name: the descriptor stays open, and with it the lock, until this object is
    // destroyed.
    void remove() override { ::unlink(m_path.constData()); }

    // True when the name still leads to the locked file: another process may
    // have removed it between our open and our lock.
    bool stillNamed() const {
        struct stat opened {};
        struct stat named {};
        return ::fstat(m_fd.get(), &opened) == 0 && ::stat(m_path.constData(), &named) == 0 &&
               opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

private:
    Descriptor m_fd;
    QByteArray m_path;
};

// O_NOFOLLOW refuses a symbolic link as the last path component. O_NONBLOCK keeps the open from
// hanging on a FIFO, which S_ISREG then rejects. O_CLOEXEC keeps the descriptor out of programs
// this process starts.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The file open at fd, locked, while it still has its name; nullptr (and the
// descriptor closed) otherwise.
std::unique_ptr<LockedFile> lockOpened(int fd, const QByteArray& name) {
    if (fd < 0)
        return nullptr;
    struct stat status {};
    // LOCK_NB makes a lock held through another open file fail at once instead of waiting for it.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<PosixLockedFile>(fd, name);
    if (!file->stillNamed())
        return nullptr;
    return file;
}

} // namespace

std::unique_ptr<LockedFile> LockedFile::tryLock(const QString& path, bool create) {
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | kOpenFlags | (create ? O_CREAT : 0), 0600);
    // A file this user may only read is still opened, locked and readable through a read-only
    // descriptor.
    if (fd < 0 && errno == EACCES && !create)
        fd = ::open(name.constData(), O_RDONLY | kOpenFlags);
    return lockOpened(fd, name);
}

std::unique_ptr<LockedFile> LockedFile::createNew(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644);
    // Sets the mode after creation because the umask may have narrowed the 0644 given to open.
    if (fd >= 0)
        ::fchmod(fd, 0644);
    return lockOpened(fd, name);
}

} // namespace platform
