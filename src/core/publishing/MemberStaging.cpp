/*
 * Fills a temporary folder with the files an archive will hold, each under its archive name.
 * addFile and addBytes both create through create and stamp the time through the private finish,
 * which also closes the descriptor. Once a member is packed, remove takes it away. The public
 * finish then removes the folder, which succeeds only when the folder is empty. Until that
 * succeeds, the destructor deletes the folder and everything left in it.
 */
#include "core/publishing/MemberStaging.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace core::publishing {

namespace {

const QString kWrite = QStringLiteral("gravar o arquivo");

void writeAll(int fd, QByteArrayView bytes, const QString& path) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw Error(fileSystemFailure(kWrite, path, errno));
        data += written;
        left -= written;
    }
}

} // namespace

MemberStaging::MemberStaging(const QString& publicationFolder) {
    const QString pattern = QDir(publicationFolder).filePath(QStringLiteral(".membros-"));
    // mkdtemp replaces the six X characters with a unique suffix and creates the folder with mode
    // 0700.
    QByteArray name = QFile::encodeName(pattern) + "XXXXXX";
    if (::mkdtemp(name.data()) == nullptr)
        throw Error(fileSystemFailure(QStringLiteral("criar a pasta"), pattern, errno));
    m_folder = QFile::decodeName(name);
}

MemberStaging::~MemberStaging() {
    if (m_finished)
        return;
    std::error_code ignored;
    // Errors are ignored here because a destructor must not throw.
    std::filesystem::remove_all(QFile::encodeName(m_folder).toStdString(), ignored);
}

QString MemberStaging::path(const QString& name) const {
    return m_folder + u'/' + name;
}

int MemberStaging::create(const QString& name, unsigned permissions) const {
    const QString target = path(name);
    // O_EXCL and O_NOFOLLOW refuse any name already in the folder, so each member is a file this
    // call made.
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(fileSystemFailure(QStringLiteral("criar o arquivo"), target, errno));
    // The mode is stored in the archive: the umask has no say in it.
    if (::fchmod(fd, permissions) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(target).constData());
        throw Error(fileSystemFailure(kWrite, target, error));
    }
    return fd;
}

void MemberStaging::finish(int fd, const QString& name, const struct timespec& modified) const {
    // UTIME_OMIT leaves the access time unchanged; only the modification time is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    const int error = ::futimens(fd, times) == 0 ? 0 : errno;
    ::close(fd);
    // The descriptor is already closed either way, so on failure only the name remains to be
    // removed.
    if (error != 0) {
        remove(name);
        throw Error(fileSystemFailure(kWrite, path(name), error));
    }
}

SourceDigest MemberStaging::addFile(const QString& name, OpenFile& source) const {
    // The link names the inode open here, whatever the source's path
    // names by now.
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(source.descriptor());
    // Any failure to link, for example a source on another file system, falls through to copying.
    // On success the source is still read once, with its bytes discarded, to produce the digest.
    if (::linkat(AT_FDCWD, opened.constData(), AT_FDCWD, QFile::encodeName(path(name)).constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return source.readAll([](QByteArrayView) {});

    // The modification time comes from the open descriptor before copying, so the copy carries the
    // same time as the file that was read.
    struct stat status {};
    if (::fstat(source.descriptor(), &status) != 0)
        throw Error(fileSystemFailure(QStringLiteral("ler o módulo"), source.path(), errno));
    const int fd = create(name, source.permissions());
    SourceDigest digest;
    // A failed read or write closes and removes the partial member before rethrowing, so no
    // half-written file is left to be packed.
    try {
        digest = source.readAll([&](QByteArrayView bytes) { writeAll(fd, bytes, path(name)); });
    } catch (...) {
        ::close(fd);
        remove(name);
        throw;
    }
    finish(fd, name, status.st_mtim);
    return digest;
}

void MemberStaging::addBytes(const QString& name, const QByteArray& bytes,
                             const QDateTime& modified) const {
    const int fd = create(name, 0644);
    try {
        writeAll(fd, bytes, path(name));
    } catch (...) {
        ::close(fd);
        remove(name);
        throw;
    }
    const qint64 milliseconds = modified.toMSecsSinceEpoch();
    // Milliseconds are split into seconds and nanoseconds; for example, 1234 ms gives {1,
    // 234000000}.
    finish(fd, name, {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000});
}

void MemberStaging::remove(const QString& name) const {
    ::unlink(QFile::encodeName(path(name)).constData());
}

void MemberStaging::finish() {
    // rmdir removes only an empty folder, so any member not yet removed makes this throw.
    // m_finished then stays false, and the destructor still deletes the folder with its contents.
    if (::rmdir(QFile::encodeName(m_folder).constData()) != 0)
        throw Error(fileSystemFailure(QStringLiteral("apagar a pasta"), m_folder, errno));
    m_finished = true;
}

} // namespace core::publishing
