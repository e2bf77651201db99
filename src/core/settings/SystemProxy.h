#pragma once

#include <QString>
#include <optional>

namespace platform {
class RegistryStore;
}

namespace core {

struct ProxyAddress {
    QString server;
    QString port;
};

// The proxy of the system's Internet Settings (current user), split at its
// first ":". nullopt when the key is missing, the proxy is off, or the value
// holds no ":". Throws Error when ProxyEnable is missing or not an integer.
std::optional<ProxyAddress> systemProxy(const platform::RegistryStore& registry);

} // namespace core
