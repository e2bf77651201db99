/*
 * Signal handlers installed by catchStopRequests set a flag that stopRequested reads later;
 * stopWithParent adds a second test, a change of this process's parent id, which is checked again
 * on each call.
 */
#include "platform/StopRequests.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace platform {
namespace {

volatile std::sig_atomic_t requested = 0;
qint64 parentProcess = 0;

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

void stopWithParent(qint64 parent) {
    parentProcess = parent;
}

// A process whose parent ends is given to another: its parent changes.
bool stopRequested() {
    // With no parent given (0), only a signal counts; after stopWithParent(1234), a parent id
    // other than 1234 gives true.
    return requested != 0 || (parentProcess > 0 && ::getppid() != parentProcess);
}

} // namespace platform
