/*
 * Starts a dbus-daemon on a socket inside a temporary folder and points DBUS_SESSION_BUS_ADDRESS
 * at it. The earlier value of that variable is kept, and the destructor puts it back after killing
 * the daemon.
 */
#include "support/PrivateSessionBus.h"

#include <QFile>

namespace testing_support {
namespace {

constexpr const char* kBusVariable = "DBUS_SESSION_BUS_ADDRESS";

} // namespace

PrivateSessionBus::PrivateSessionBus() {
    // Recording whether the variable was set lets the destructor tell an unset variable from an
    // empty one.
    if (qEnvironmentVariableIsSet(kBusVariable))
        m_previous = qgetenv(kBusVariable);
    const QString socket = QStringLiteral("unix:path=") + m_folder.filePath(QStringLiteral("bus"));
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--address=") + socket,
                    QStringLiteral("--print-address")});
    // With --print-address the daemon's first line of output is its address. If starting or
    // printing takes longer than 10 s each, m_address stays empty.
    if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000))
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    // Without a printed address, the variable still names the socket path, so clients fail to
    // connect instead of reaching the desktop's bus.
    qputenv(kBusVariable, QFile::encodeName(m_address.isEmpty() ? socket : m_address));
}

PrivateSessionBus::~PrivateSessionBus() {
    m_daemon.kill();
    m_daemon.waitForFinished();
    if (m_previous)
        qputenv(kBusVariable, *m_previous);
    else
        qunsetenv(kBusVariable);
}

} // namespace testing_support
