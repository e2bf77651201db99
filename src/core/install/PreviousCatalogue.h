#pragma once

#include "core/discovery/Catalogue.h"

#include <QString>
#include <optional>
#include <sys/stat.h>

namespace core {

// The catalogue the plug-in step loaded, kept for the module list in case
// the catalogue fetched next holds the same bytes: a check whose catalogue
// has not changed since the previous check then reads it once.
class PreviousCatalogue {
public:
    // Takes the loaded catalogue (if any), read from file, and notes which
    // file that was.
    void keep(std::optional<Catalogue>& loaded, const QString& file);

    // The kept catalogue, when movedTo is still the very file it was read
    // from (renamed, not rewritten) and newFile has the same contents.
    std::optional<Catalogue> takeIfUnchanged(const QString& movedTo, const QString& newFile);

private:
    std::optional<Catalogue> m_catalogue;
    struct stat m_identity {};
};

} // namespace core
