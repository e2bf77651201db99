#pragma once

#include <QString>
#include <optional>

namespace core {

// The archives are made on Windows: in a member's name "\" separates folders
// just as "/" does.

// The member name as a path below the target folder, parts joined by "/",
// empty and "." parts dropped; empty for the folder itself ("./"). nullopt
// when it would leave the folder: an absolute name (leading separator, drive
// letter) or one with a ".." part.
std::optional<QString> memberRelativePath(const QString& name);

} // namespace core
