#pragma once

#include <QString>

class QFile;

namespace platform {

// Marks a file this process has open as in use until the file is closed or
// the process ends, however it ends, so that another process can tell a file
// still being written from one left behind by a process that died. Returns
// false when the file was removed before the mark took hold, or when another
// process keeps it locked: the caller then takes another file. On a file
// system without file locks the file stays unmarked, and nothing removes it.
bool markFileInUse(QFile& file);

// Removes the regular file at path unless a live process has marked it in
// use. Never follows a link. True when the file was removed.
bool removeUnlessInUse(const QString& path);

} // namespace platform
