#pragma once

#include <QString>

namespace core {

// The text of a failed file-system call on path, in Portuguese: what was
// being done ("gravar o arquivo", "criar a pasta") and why. A full disk and a
// name too long for the file system are said plainly.
QString fileSystemFailure(const QString& action, const QString& path, int error);

// Opens path for reading when it is a regular file, without waiting on a
// pipe or touching a device that sits under its name. Returns the
// descriptor; throws Error naming the file otherwise.
int openRegularFile(const QString& path);

} // namespace core
