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

// Replaces the file at path with content in one step, never writing through
// a link: a temporary file beside it, created exclusively, is written, forced
// to the disk and renamed over it. A link, a folder or anything else that is
// not a regular file at path is refused (NotRegularFile) and left as it is.
// The replacement keeps the mode of the file it replaces and, when this
// process may give files away (the superuser), its owner and group; a new
// file gets newFileMode, less the process's umask.
struct SmallFileWrite {
    enum class Status { Written, NotRegularFile, Failed };

    Status status = Status::Written;
    int systemError = 0; // with Failed: the system's error code (errno)
};

SmallFileWrite replaceSmallFile(const QString& path, const QByteArray& content,
                                unsigned newFileMode = 0666);

} // namespace platform
