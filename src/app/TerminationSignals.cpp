/*
 * Turns SIGTERM, SIGHUP and SIGINT into the Qt signal requested, emitted on the GUI thread. The
 * handler only writes one byte to a non-blocking socket pair. A QSocketNotifier on the read end
 * calls drain, which empties the socket and, on the first request, restores the earlier handlers
 * before emitting. The socket pair and the saved handlers are file-level globals, so they are
 * shared by every instance.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {
namespace {

constexpr std::array kSignals = {SIGTERM, SIGHUP, SIGINT};

int g_pair[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> g_previous{};

// The handler only calls write and saves and restores errno. Because the socket is non-blocking, a
// full buffer makes write fail instead of blocking, and that result is ignored.
void onTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pair[1], &byte, 1);
    errno = savedErrno;
}

void installHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        // A signal ignored by whoever started the program (nohup) stays ignored.
        if (g_previous[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

void restoreHandlers() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    // Without the pair the signals keep their default: the program ends at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pair) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    installHandlers();
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    // After a request, drain has already restored the handlers, so they are not restored twice.
    if (!m_received)
        restoreHandlers();
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    // The descriptors are reset so the handler and a later instance never use closed numbers.
    g_pair[0] = g_pair[1] = -1;
}

void TerminationSignals::drain() {
    char bytes[16];
    // Reads until the socket is empty, which ends with -1 on the non-blocking socket. Several
    // queued signals therefore collapse into one request.
    while (::read(g_pair[0], bytes, sizeof bytes) > 0) {
    }
    if (m_received)
        return;
    m_received = true;
    // Restoring the earlier dispositions makes a second signal act as it would without this
    // object, usually ending the program.
    restoreHandlers();
    Q_EMIT requested();
}

} // namespace app
