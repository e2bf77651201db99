#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace platform {

void showDesktopNotification(const QString& title, const QString& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Application, no notification to replace, icon, title, text, no
    // actions, no hints, the server's own time to show it.
    notify << QStringLiteral("Atualizador") << 0u << QStringLiteral("system-software-update")
           << title << text << QStringList() << QVariantMap() << -1;
    // The notification's number is of no use here: no answer is awaited.
    bus.send(notify);
}

} // namespace platform
