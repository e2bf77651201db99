#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace platform {

// Stand-in for a top-level window found by its window class name and for the
// messages sent to it. A window class is a local socket named after the class
// and the user; a message is one request frame answered by one reply frame.
class WindowClassServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QByteArray(const QByteArray& request)>;

    WindowClassServer(QString className, Handler handler, QObject* parent = nullptr);
    ~WindowClassServer() override;

    // Registers the class. A name left behind by a copy that was killed is
    // taken over; false when another live copy holds it.
    bool listen();

private:
    void acceptConnections();
    void serve(QLocalSocket* socket);

    QString m_className;
    Handler m_handler;
    QLocalServer* m_server;
    QHash<QLocalSocket*, QByteArray> m_pending; // bytes of incomplete requests
};

// True when a live server holds the window class.
bool windowClassExists(const QString& className);

// Sends one request and waits at most timeoutMs for the reply. nullopt when no
// server holds the class; throws WindowClassTimeout when it does not answer.
std::optional<QByteArray> sendToWindowClass(const QString& className, const QByteArray& request,
                                            int timeoutMs);

struct WindowClassTimeout {};

// The local socket name that stands for the class for the current user.
QString windowClassSocketName(const QString& className);

} // namespace platform
