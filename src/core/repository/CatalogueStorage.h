#pragma once

#include "core/repository/StoreOutcome.h"

#include <QString>

namespace core {

class Tdm;
struct CatalogueRecord;

// Stores the file of one catalogue record, found in folder whatever its
// letter case, as the run's repository step does: every field as text,
// absent ones empty, the publication time as a date-time.
StoreOutcome storeCatalogueRecord(Tdm& repository, const QString& folder,
                                  const CatalogueRecord& record);

} // namespace core
