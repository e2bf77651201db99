/*
 * Opens a source file for packing, checks that it is a regular file, and records its size, mode
 * bits and last-write time at opening. readAll then streams the file in 1 MiB blocks through a
 * SHA-256 and the caller's consumer. requireUnchanged compares a fresh fstat with the values
 * recorded at opening. Both checks depend on the values the constructor captured, so the
 * constructor's fstat comes before any read.
 */
#include "core/publishing/SourceReading.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/support/Sha256.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core::publishing {

namespace {

constexpr size_t kBlockSize = 1024 * 1024;

}

OpenFile::OpenFile(const QString& path, const QString& action, bool followLinks)
    : m_path(path)
    , m_action(action) {
    if (followLinks) {
        m_fd = openRegularFile(path, action);
    } else {
        // O_NONBLOCK keeps the open from waiting on a FIFO or device before the regular-file check
        // below can refuse it. O_NOFOLLOW makes the open fail when the last path component is a
        // link.
        m_fd = ::open(QFile::encodeName(path).constData(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            throw Error(fileSystemFailure(action, path, errno));
    }
    struct stat status {};
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // The descriptor is closed before throwing, because the destructor does not run for a
        // constructor that throws.
        const int error = S_ISREG(status.st_mode) ? errno : EINVAL;
        ::close(m_fd);
        throw Error(fileSystemFailure(action, path, error));
    }
    m_size = status.st_size;
    m_permissions = status.st_mode & 0777;
    // Nanoseconds are cut to whole milliseconds. For example, 5 s and 250000000 ns give 5250.
    // requireUnchanged must compute the time the same way for its comparison to hold.
    m_modifiedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

OpenFile::~OpenFile() {
    ::close(m_fd);
}

SourceDigest OpenFile::readAll(const std::function<void(QByteArrayView)>& consume) {
    Sha256 hash;
    std::vector<char> block(kBlockSize);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Error(fileSystemFailure(m_action, m_path, errno));
        if (got == 0)
            break;
        total += got;
        // Bytes past the size recorded at opening are neither hashed nor consumed; the size check
        // below then throws.
        if (total > m_size)
            break;
        const QByteArrayView bytes(block.data(), got);
        hash.add(bytes);
        consume(bytes);
    }
    if (total != m_size)
        throw Error(QStringLiteral("O arquivo %1 mudou de tamanho enquanto era lido.")
                        .arg(QDir::toNativeSeparators(m_path)));
    return {total, hash.finish()};
}

void OpenFile::requireUnchanged() const {
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        throw Error(fileSystemFailure(m_action, m_path, errno));
    const qint64 modifiedMs =
        qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    if (status.st_size != m_size || modifiedMs != m_modifiedMs)
        throw Error(QStringLiteral("O arquivo %1 mudou enquanto era compactado.")
                        .arg(QDir::toNativeSeparators(m_path)));
}

} // namespace core::publishing
