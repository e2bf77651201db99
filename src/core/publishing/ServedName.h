#pragma once

#include <QString>
#include <optional>

namespace core::publishing {

// The updater's own helpers, which it fetches under their own names, not
// packed: the two archive libraries and the accelerator.
bool isServedBare(const QString& moduleName);

// The name under which a module is served in velt8zip/: its own for the
// files served bare, otherwise the archive name the updater asks for
// (remoteArchiveName). Nothing for a module the updater has no archive name
// for (its name holds none of ".exe", ".chm", ".aff", ".dic", ".dll").
std::optional<QString> servedName(const QString& moduleName);

} // namespace core::publishing
