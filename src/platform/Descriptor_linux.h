#pragma once

#include <QByteArray>
#include <cerrno>
#include <unistd.h>

namespace platform {

// An open file descriptor that is closed, and any lock on it released, when
// the object goes. A negative descriptor (a failed open) is held as is.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

// Writes all of content to fd, going on after an interrupted or short write.
// False when the system refused a write (errno says why).
inline bool writeWhole(int fd, const QByteArray& content) {
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(fd, content.constData() + written,
                                      static_cast<size_t>(content.size() - written));
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            written += count;
    }
    return true;
}

} // namespace platform
