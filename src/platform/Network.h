#pragma once

#include <QString>
#include <memory>

namespace platform {

// The connection state the updater asks about before every fetch. Tests
// replace it.
class Network {
public:
    virtual ~Network() = default;
    // Whether the network can reach host: its name resolves and the system
    // has a route to one of its addresses (loopback included). Nothing is
    // sent to the host.
    virtual bool reaches(const QString& host) const = 0;
};

std::unique_ptr<Network> createSystemNetwork();

} // namespace platform
