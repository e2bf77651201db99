#include "platform/Descriptor_linux.h"
#include "platform/HiddenInput.h"

#include <fcntl.h>
#include <termios.h>

namespace platform {

std::optional<QByteArray> readHiddenLine(const QString& prompt) {
    // The terminal itself, not standard input: what is typed there is the
    // person's, even when standard input is a file or a pipe.
    const Descriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (terminal.get() < 0)
        return std::nullopt;
    termios shown{};
    if (::tcgetattr(terminal.get(), &shown) != 0)
        return std::nullopt;
    termios hidden = shown;
    hidden.c_lflag &= ~tcflag_t(ECHO);
    hidden.c_lflag |= ECHONL;
    // The prompt only once nothing typed shows: an answer typed at once is
    // neither shown nor discarded with what was typed before.
    if (::tcsetattr(terminal.get(), TCSAFLUSH, &hidden) != 0)
        return std::nullopt;
    writeWhole(terminal.get(), prompt.toLocal8Bit());

    QByteArray line;
    char letter = 0;
    ssize_t count = 0;
    while ((count = ::read(terminal.get(), &letter, 1)) != 0) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || letter == '\n')
            break;
        line.append(letter);
    }
    ::tcsetattr(terminal.get(), TCSAFLUSH, &shown);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace platform
