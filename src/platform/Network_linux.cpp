#include "platform/Network.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Connecting a datagram socket only asks the kernel for a route: no packet
// leaves the machine.
bool hasRoute(const addrinfo& address) {
    const int socketFd = ::socket(address.ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    const bool routed = ::connect(socketFd, address.ai_addr, address.ai_addrlen) == 0;
    ::close(socketFd);
    return routed;
}

class SystemNetwork : public Network {
public:
    bool reaches(const QString& host) const override {
        if (host.trimmed().isEmpty())
            return false;
        addrinfo hints{};
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* addresses = nullptr;
        // Any port will do for the route; the name must resolve.
        if (::getaddrinfo(host.trimmed().toUtf8().constData(), "80", &hints, &addresses) != 0)
            return false;
        bool reached = false;
        for (const addrinfo* address = addresses; address && !reached; address = address->ai_next)
            reached = hasRoute(*address);
        ::freeaddrinfo(addresses);
        return reached;
    }
};

} // namespace

std::unique_ptr<Network> createSystemNetwork() {
    return std::make_unique<SystemNetwork>();
}

} // namespace platform
