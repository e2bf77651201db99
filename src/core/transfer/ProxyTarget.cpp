#include "core/transfer/ProxyTarget.h"

#include "core/support/TextConversion.h"

namespace core {

std::optional<ProxyTarget> proxyTarget(const ProxySettings& proxy) {
    if (proxy.server.trimmed().isEmpty())
        return std::nullopt;
    const QString port = proxy.port.trimmed();
    return ProxyTarget{proxy.server, port.isEmpty() ? 80 : toInteger(port)};
}

} // namespace core
