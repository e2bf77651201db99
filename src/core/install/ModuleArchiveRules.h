#pragma once

#include "core/archive/ArchiveExtraction.h"

#include <QString>

namespace core {

class UpdateWork;

// What a module's archive may install: nothing of the installation itself,
// at the top of the executables folder or below it, and no more than
// moduleSizeLimit.
ExtractionRules moduleArchiveRules(UpdateWork& work, const QString& caption);

// The most bytes a module may take, fetched or unpacked: a generous multiple
// of its published size; no limit when the catalogue gives none.
qint64 moduleSizeLimit(UpdateWork& work, const QString& caption);

} // namespace core
