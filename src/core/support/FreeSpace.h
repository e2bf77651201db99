#pragma once

#include <QString>
#include <optional>

namespace core {

// What the program leaves free on a disk it writes to, for the system and
// the other programs: new files may take the free space less this.
inline constexpr qint64 kFreeSpaceMargin = qint64(64) << 20;

// The bytes that new files may still take in folder (or, while it does not
// exist yet, in the nearest folder above it that does): its disk's free space
// less the margin, below 0 when less is free; nothing when the system cannot
// tell.
std::optional<qint64> spaceToFill(const QString& folder);

} // namespace core
