#pragma once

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

} // namespace platform
