#pragma once

#include "core/transfer/PartFile.h"

#include <QString>
#include <memory>

namespace core {

// Creates the temporary file of a download of target (PartFile) and marks it
// as in use for as long as it stays open, so that another run's clean-up
// leaves it alone. Raises a core::Error when it cannot.
std::unique_ptr<PartFile> createHeldPartFile(const QString& target);

// Removes the temporary files that runs killed before their end left beside
// target: the names PartFile gives (target's name, a dot, eight hex digits,
// ".part"), regular files only, and none that a running download holds.
void removeStalePartFiles(const QString& target);

} // namespace core
