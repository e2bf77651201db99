#include "platform/StopRequests.h"

#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

volatile std::sig_atomic_t requested = 0;

void onRequest(int signal) {
    if (requested) {
        struct sigaction system {};
        system.sa_handler = SIG_DFL;
        ::sigaction(signal, &system, nullptr);
        ::raise(signal);
    }
    requested = 1;
}

} // namespace

void catchStopRequests() {
    struct sigaction action {};
    action.sa_handler = onRequest;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

bool stopRequested() {
    return requested != 0;
}

} // namespace platform
