#pragma once

#include <QString>

namespace platform {

// What outlives the program and what outlives the computer. A write that the
// system accepted outlives a killed program, but reaches the disk, and so
// outlives a power cut, only once the system was made to put it there.

// A text that names this start of the system and changes at every restart;
// empty when the system does not say.
QString systemStartIdentity();

// Forces to the disk what was written to the file or folder at path (a
// folder: the names made and removed in it). A link is never followed.
// False when the system could not do it.
bool syncToDisk(const QString& path);

} // namespace platform
