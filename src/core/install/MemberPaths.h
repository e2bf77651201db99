#pragma once

#include <QString>
#include <optional>

namespace core {

// The archives are made on Windows: in a member's name "\" separates folders
// just as "/" does.

// The member name as a path below the target folder, parts joined by "/",
// empty and "." parts dropped. nullopt when it would leave the folder: an
// absolute name (leading separator, drive letter) or one with a ".." part.
std::optional<QString> memberRelativePath(const QString& name);

// Whether a link stored at memberPath (a relative path as above) whose
// target is linkTarget points inside the target folder: the target is
// relative, may climb only with leading ".." parts, and not above the folder.
bool linkStaysInside(const QString& memberPath, const QString& linkTarget);

} // namespace core
