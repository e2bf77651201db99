/*
 * Holds one descriptor of the parts folder, opened and checked once. Every later file operation is
 * done relative to it with the *at calls. The name-taking methods accept only plain names, which
 * plainName checks, so no slash or dot entry reaches outside the folder. replace writes through a
 * "." + name temporary and renames it over the name; remove builds on replaceable's ownership
 * check. The descriptor is moved, never copied, and the destructor closes it.
 */
#include "core/transfer/PartsFolder.h"

#include "platform/Descriptor_linux.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace core {
namespace {

// The folder's own path, folder + "/.parciais", in the file system's encoding.
QByteArray folderPath(const QString& folder) {
    return QFile::encodeName(QDir(folder).filePath(QLatin1String(PartsFolder::kName)));
}

// A name of the folder itself, never a path through it.
bool plainName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// Compared with the effective user: run as the superuser, only the superuser's files count as
// ours.
bool ours(const struct stat& status) {
    return status.st_uid == ::geteuid();
}

} // namespace

std::optional<PartsFolder> PartsFolder::open(const QString& folder, bool create) {
    const QByteArray path = folderPath(folder);
    // A failing mkdir, for instance when the folder exists, is ignored; the checks after the open
    // decide.
    if (create)
        ::mkdir(path.constData(), 0700);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Wrapped before the checks, so that each early return closes fd through the destructor.
    PartsFolder parts(fd);
    struct stat status {};
    // Rejects anything but a folder of this user that neither group nor others may write.
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || !ours(status) ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    return parts;
}

void PartsFolder::removeIfEmpty(const QString& folder) {
    // rmdir() removes neither a link nor a folder that holds anything.
    ::rmdir(folderPath(folder).constData());
}

PartsFolder::PartsFolder(int fd)
    : m_fd(fd) {}

PartsFolder::PartsFolder(PartsFolder&& other) noexcept
    : m_fd(other.m_fd) {
    other.m_fd = -1;
}

PartsFolder::~PartsFolder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString PartsFolder::temporaryName(const QString& name) {
    return QLatin1Char('.') + name;
}

int PartsFolder::openFile(const QString& name, int flags, mode_t mode) const {
    const QByteArray encoded = QFile::encodeName(name);
    if (!plainName(encoded))
        return -1;
    // Without O_NONBLOCK, opening a pipe nobody writes to would wait forever.
    const int fd = ::openat(m_fd, encoded.constData(),
                            flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat status {};
    // st_nlink != 1 rejects a file that has another hard link, whose content another name could
    // reach.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !ours(status) ||
        status.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> PartsFolder::read(const QString& name, qint64 maxSize) const {
    const platform::Descriptor file(openFile(name, O_RDONLY));
    if (file.get() < 0)
        return std::nullopt;
    QByteArray content;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than taken for a failure.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return content;
        content.append(buffer, count);
        // Checked after each append, so the loop stops at most one buffer past maxSize.
        if (content.size() > maxSize)
            return std::nullopt;
    }
}

bool PartsFolder::replace(const QString& name, const QByteArray& content) const {
    const QByteArray encoded = QFile::encodeName(name);
    const QByteArray temporary = QFile::encodeName(temporaryName(name));
    if (!plainName(encoded))
        return false;
    // What a killed run left under the temporary name goes first, whatever
    // it is: the new file is made afresh, never opened through a link.
    ::unlinkat(m_fd, temporary.constData(), 0);
    // On any failure of the write or the rename, the temporary is unlinked again, so no
    // half-written file stays under the temporary name.
    bool written = false;
    {
        // O_EXCL with O_NOFOLLOW fails if anything appeared under the temporary name after the
        // unlink, a link included.
        const platform::Descriptor file(
            ::openat(m_fd, temporary.constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        written = file.get() >= 0 && platform::writeWhole(file.get(), content);
    }
    // rename() replaces the name itself, a link included, without following
    // it.
    if (written && ::renameat(m_fd, temporary.constData(), m_fd, encoded.constData()) == 0)
        return true;
    ::unlinkat(m_fd, temporary.constData(), 0);
    return false;
}

bool PartsFolder::remove(const QString& name) const {
    if (!replaceable(name))
        return false;
    // ENOENT counts as success, since nothing of that name remains.
    return ::unlinkat(m_fd, QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT;
}

bool PartsFolder::replaceable(const QString& name) const {
    const std::optional<struct stat> found = status(name);
    // A missing entry is replaceable. Any other failure is not, an invalid name included, for
    // which status sets EINVAL.
    if (!found)
        return errno == ENOENT;
    return !S_ISDIR(found->st_mode) && ours(*found);
}

int PartsFolder::moveOut(const QString& name, const QString& path) const {
    const QByteArray encoded = QFile::encodeName(name);
    if (!plainName(encoded))
        return EINVAL;
    // A relative path resolves against the working directory through AT_FDCWD; the result is 0 or
    // errno.
    return ::renameat(m_fd, encoded.constData(), AT_FDCWD, QFile::encodeName(path).constData()) == 0
               ? 0
               : errno;
}

std::optional<struct stat> PartsFolder::status(const QString& name) const {
    const QByteArray encoded = QFile::encodeName(name);
    struct stat found {};
    if (!plainName(encoded)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (::fstatat(m_fd, encoded.constData(), &found, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return found;
}

QStringList PartsFolder::names() const {
    QStringList names;
    // The listing reads through a descriptor of its own, which closedir()
    // closes.
    const int listed = ::dup(m_fd);
    // The duplicate shares m_fd's read position, so the rewinddir below restarts the listing from
    // the first entry even after an earlier listing.
    DIR* folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        // plainName drops "." and "..", so only real entries are listed.
        if (plainName(name))
            names << QFile::decodeName(name);
    }
    ::closedir(folder);
    return names;
}

} // namespace core
