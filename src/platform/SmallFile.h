#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The whole content of a small file, read without ever waiting on it: a
// pipe, a device or a folder in the file's place is refused, not opened for
// reading, and so is a file larger than the limit.
struct SmallFileRead {
    enum class Status { Read, Missing, NotRegularFile, TooLarge, Failed };

    Status status = Status::Missing;
    QByteArray content;  // with Read
    int systemError = 0; // with Failed: the system's error code (errno)
};

SmallFileRead readSmallFile(const QString& path, qint64 maxSize);

} // namespace platform
