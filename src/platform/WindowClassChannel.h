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
// in the folder of its scope, with a lock file beside it: the process that
// holds the lock holds the class. A message is one request frame answered by
// one reply frame.
enum class ChannelScope {
    // The windows of this user's programs: a folder only the user can write,
    // $XDG_RUNTIME_DIR/velt, or /tmp/velt-<uid> when there is no such folder.
    User,
    // Machine-wide programs (the family's server runs as a service): the
    // folder /tmp/.velt-servidor, writable by all with the sticky bit, so every
    // local user reaches the socket but only its owner can remove it.
    Machine,
};

// When set, the channels of both scopes live in the folder it names instead;
// tests give each run a folder of its own.
inline constexpr const char* kChannelFolderVariable = "VELT_CANAIS";

// The folder or a file of a channel cannot be trusted: it belongs to another
// user, others can change it, or it is not what it should be.
struct UnsafeChannel {
    QString path;
};

// A program holds the class but could not be asked: its socket refuses this
// user, or it closed the connection without answering.
struct WindowClassUnreachable {
    QString path;
    QString reason;
};

// The program holding the class did not answer in time.
struct WindowClassTimeout {};

class WindowClassServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QByteArray(const QByteArray& request)>;

    WindowClassServer(QString className, ChannelScope scope, Handler handler,
                      QObject* parent = nullptr);
    ~WindowClassServer() override;

    // Claims the class for this process until this object is destroyed. A
    // class held by a process that ended (also by kill -9) is taken over;
    // false while another live process holds it. Of two processes claiming at
    // the same moment exactly one wins. Throws UnsafeChannel.
    bool claim();
    // Starts answering messages, in place of any socket left behind; only
    // after a successful claim. False when the socket cannot be made.
    bool listen();

private:
    void acceptConnections();
    void serve(QLocalSocket* socket);

    QString m_className;
    ChannelScope m_scope;
    Handler m_handler;
    QLocalServer* m_server;
    int m_lock = -1;
    QHash<QLocalSocket*, QByteArray> m_pending; // bytes of incomplete requests
};

// Sends one request to the program holding the class and waits at most
// timeoutMs for its reply. nullopt when no program holds the class (no
// socket, or one left behind by a program that ended). Throws
// WindowClassTimeout, WindowClassUnreachable or UnsafeChannel.
std::optional<QByteArray> sendToWindowClass(const QString& className, ChannelScope scope,
                                            const QByteArray& request, int timeoutMs);

// The socket that stands for the class. Throws UnsafeChannel.
QString windowClassSocketPath(const QString& className, ChannelScope scope);

// Makes path a folder of this user that nobody else can write, or checks that
// it is one: created with mode 0700 when missing; a folder of another owner, a
// symbolic link, or one open to others is refused with UnsafeChannel.
QString privateFolder(const QString& path);

} // namespace platform
