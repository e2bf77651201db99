#pragma once

#include <QString>

namespace core {

// The path of the file called name in folder, matched without regard to
// letter case as on the installations' file systems; folder + name when no
// such file exists. folder ends with a separator.
QString pathIgnoringCase(const QString& folder, const QString& name);

// True when name names a file inside a folder: without "/" or "\\", and,
// surrounding blanks removed, not empty, "." or "..". Names that come from
// outside are checked with it before they become part of a path.
bool isPlainFileName(const QString& name);

} // namespace core
