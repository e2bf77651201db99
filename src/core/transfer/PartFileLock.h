#pragma once

#include <QString>

class QFileDevice;

namespace core {

// Marks a download's temporary file (PartFile) as in use for as long as it
// stays open, so that another run's clean-up leaves it alone. Raises a
// core::Error when the file is already held.
void holdPartFile(QFileDevice& file);

// Removes the temporary files that runs killed before their end left beside
// target: the names PartFile gives (target's name, a dot, eight hex digits,
// ".part"), regular files only, and none that a running download holds.
void removeStalePartFiles(const QString& target);

} // namespace core
