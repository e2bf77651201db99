/*
 * Reads the kernel's identity for the current system start, and forces a file's or folder's writes
 * to the disk with fsync.
 */
#include "platform/Descriptor_linux.h"
#include "platform/Durability.h"
#include "platform/SmallFile.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

// The kernel gives every start a random identity of its own.
QString systemStartIdentity() {
    const SmallFileRead read =
        readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id"), 4096);
    if (read.status != SmallFileRead::Status::Read)
        return {};
    return QString::fromLatin1(read.content).trimmed();
}

bool syncToDisk(const QString& path) {
    // Read-only is enough for fsync and lets folders open; O_NONBLOCK keeps a FIFO under the name
    // from holding the caller.
    const Descriptor file(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return file.get() >= 0 && ::fsync(file.get()) == 0;
}

} // namespace platform
