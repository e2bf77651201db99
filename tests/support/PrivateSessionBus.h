#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace testing_support {

// While it lives, this process and the programs it starts have a session bus
// of their own, a dbus-daemon of the test: nothing reaches the desktop of the
// machine's user. Made before anything connects to the session bus (a
// process connects once). address() is empty when dbus-daemon could not be
// started; the session bus is then one that cannot be reached.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QString address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    std::optional<QByteArray> m_previous;
};

} // namespace testing_support
