#pragma once

#include "core/settings/UpdaterConfig.h"

namespace core {

// The current download server of the selector's index: item 0 is the primary
// server; any other index, or none (-1), the secondary.
inline const DownloadServerAddress& downloadServerFor(int index, const UpdaterConfig& config) {
    return index == 0 ? config.primaryServer : config.secondaryServer;
}

} // namespace core
