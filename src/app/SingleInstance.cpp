#include "app/SingleInstance.h"

#include "app/MessageBoxes.h"
#include "platform/WindowClassChannel.h"

#include <QPointer>
#include <QWidget>

namespace app {
namespace {

const QByteArray kActivate = QByteArrayLiteral("ATIVAR");

} // namespace

bool yieldToRunningCopy() {
    const QString className = QLatin1String(kMainWindowClass);
    if (!platform::windowClassExists(className))
        return false;
    MessageBoxes::attention(
        nullptr,
        QStringLiteral("O aplicativo já se encontra aberto ou minimizado na bandeja do sistema!"));
    try {
        platform::sendToWindowClass(className, kActivate, 2000);
    } catch (const platform::WindowClassTimeout&) {
        // The running copy is busy; it stays where it is.
    }
    return true;
}

platform::WindowClassServer* registerMainWindowClass(QWidget* window) {
    QPointer<QWidget> target(window);
    auto* server = new platform::WindowClassServer(
        QLatin1String(kMainWindowClass),
        [target](const QByteArray& request) {
            if (request == kActivate && target && target->isVisible()) {
                target->raise();
                target->activateWindow();
            }
            return QByteArray();
        },
        window);
    server->listen();
    return server;
}

} // namespace app
