#pragma once

#include "core/settings/ProxySettings.h"

#include <QString>
#include <optional>

namespace core {

struct ProxyTarget {
    QString host;
    int port = 80;

    // "host:port" for texts the user reads, without any credentials typed
    // into the server field.
    QString displayName() const;
    // The proxy's host name or address alone, as typed into the server field
    // with or without a scheme, credentials or port.
    QString hostName() const;
};

// The proxy port text read as a port: 80 when blank. A text that is not a
// whole number raises a ConversionError, a number outside 1 to 65535 a
// core::Error; both texts name the port.
int proxyPort(const QString& text);

// Where the proxy settings send a transfer: nowhere (a direct connection)
// when the trimmed server is blank; otherwise the server as typed, on the
// port of proxyPort().
std::optional<ProxyTarget> proxyTarget(const ProxySettings& proxy);

} // namespace core
