/*
 * Writes one new file while feeding every byte to a SHA-256 hash and a running size, so finish can
 * return the manifest entry without reading the file again. The descriptor is the state the three
 * steps share: the constructor opens it, write appends through it and finish gives it up. A
 * descriptor still held at destruction is closed and its file unlinked.
 */
#include "core/publishing/HashingOutput.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace core::publishing {

HashingOutput::HashingOutput(QString folder, QString name)
    : m_name(std::move(name))
    , m_path(QDir(folder).filePath(m_name)) {
    // O_EXCL fails on any existing name and O_NOFOLLOW on a link, so nothing that stood there
    // beforehand is written through.
    m_fd = ::open(QFile::encodeName(m_path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw Error(fileSystemFailure(QStringLiteral("criar o arquivo"), m_path, errno));
}

HashingOutput::~HashingOutput() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

void HashingOutput::write(QByteArrayView bytes) {
    m_hash.add(bytes);
    m_size += bytes.size();
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    // A short write advances past what was written and loops; an interrupted write retries the
    // same bytes.
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw Error(fileSystemFailure(QStringLiteral("gravar o arquivo"), m_path, errno));
        data += written;
        left -= written;
    }
}

signing::PublishedFile HashingOutput::finish() {
    // Clearing m_fd first keeps the destructor from closing the descriptor again, even when finish
    // throws. An fsync error takes precedence over a close error.
    const int fd = m_fd;
    m_fd = -1;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(QFile::encodeName(m_path).constData());
        throw Error(fileSystemFailure(QStringLiteral("gravar o arquivo"), m_path, error));
    }
    return {m_name, m_size, m_hash.finish()};
}

} // namespace core::publishing
