#pragma once

#include "core/shell/ProxySettings.h"

#include <QString>
#include <optional>

namespace core {

struct ProxyTarget {
    QString host;
    int port = 80;
};

// Where the proxy settings send a transfer: nowhere (a direct connection)
// when the trimmed server is blank; otherwise the server as typed, on the
// port text read as a whole number, or 80 when it is blank. A port that is
// not a whole number raises a ConversionError.
std::optional<ProxyTarget> proxyTarget(const ProxySettings& proxy);

} // namespace core
