#pragma once

#include <QString>

namespace core {

// The names in the executables folder that belong to the installation or to
// the updater, not to a module: its settings files, the run's journal and
// locks, the log and table-definitions folders, the repository, the
// catalogue's files, the updater's programs and batch files. No catalogue
// row may name them and no module archive may install them, at the top of
// the folder or below it. Compared without regard to letter case, as the
// installations' file systems do.
bool isInstallationOwnName(const QString& name);

// The part of a member's path (parts joined by "/") that is one of those
// names, or an empty text when none is.
QString installationOwnPart(const QString& relativePath);

} // namespace core
