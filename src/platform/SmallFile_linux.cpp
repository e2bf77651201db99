#include "platform/Descriptor_linux.h"
#include "platform/SmallFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

SmallFileRead failed(int error) {
    if (error == ENOENT)
        return {SmallFileRead::Status::Missing, {}, 0};
    return {SmallFileRead::Status::Failed, {}, error};
}

} // namespace

SmallFileRead readSmallFile(const QString& path, qint64 maxSize) {
    // Without O_NONBLOCK, opening a pipe nobody writes to waits forever.
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return failed(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return failed(errno);
    if (!S_ISREG(status.st_mode))
        return {SmallFileRead::Status::NotRegularFile, {}, {}};
    if (status.st_size > maxSize)
        return {SmallFileRead::Status::TooLarge, {}, {}};

    // The file may grow while it is read: never read past the limit.
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failed(errno);
        if (count == 0)
            break;
        content.append(buffer, count);
        if (content.size() > maxSize)
            return {SmallFileRead::Status::TooLarge, {}, {}};
    }
    return {SmallFileRead::Status::Read, content, {}};
}

} // namespace platform
