#include "platform/WindowClassChannel.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kConnectTimeoutMs = 1000;

// A frame is a 32-bit little-endian length followed by that many bytes.
QByteArray frame(const QByteArray& payload) {
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << static_cast<quint32>(payload.size());
    out.append(payload);
    return out;
}

// Extracts one complete frame from buffer, if it holds one.
std::optional<QByteArray> takeFrame(QByteArray& buffer) {
    if (buffer.size() < 4)
        return std::nullopt;
    QDataStream stream(buffer);
    stream.setByteOrder(QDataStream::LittleEndian);
    quint32 length = 0;
    stream >> length;
    if (static_cast<quint64>(buffer.size()) < 4ULL + length)
        return std::nullopt;
    QByteArray payload = buffer.mid(4, static_cast<qsizetype>(length));
    buffer.remove(0, 4 + static_cast<qsizetype>(length));
    return payload;
}

} // namespace

QString windowClassSocketName(const QString& className) {
    return className + QLatin1Char('-') + QString::number(getuid());
}

WindowClassServer::WindowClassServer(QString className, Handler handler, QObject* parent)
    : QObject(parent)
    , m_className(std::move(className))
    , m_handler(std::move(handler))
    , m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &WindowClassServer::acceptConnections);
}

WindowClassServer::~WindowClassServer() = default;

bool WindowClassServer::listen() {
    const QString name = windowClassSocketName(m_className);
    if (m_server->listen(name))
        return true;
    if (windowClassExists(m_className))
        return false;
    // Nobody answers: the socket file of a copy that was killed.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void WindowClassServer::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
    }
}

void WindowClassServer::serve(QLocalSocket* socket) {
    QByteArray& buffer = m_pending[socket];
    buffer.append(socket->readAll());
    while (const auto request = takeFrame(buffer))
        socket->write(frame(m_handler(*request)));
    socket->flush();
}

bool windowClassExists(const QString& className) {
    QLocalSocket socket;
    socket.connectToServer(windowClassSocketName(className));
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    socket.abort();
    return connected;
}

std::optional<QByteArray> sendToWindowClass(const QString& className, const QByteArray& request,
                                            int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(windowClassSocketName(className));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return std::nullopt;
    socket.write(frame(request));
    socket.flush();
    QByteArray buffer;
    while (true) {
        if (auto reply = takeFrame(buffer))
            return reply;
        if (!socket.waitForReadyRead(timeoutMs))
            throw WindowClassTimeout{};
        buffer.append(socket.readAll());
    }
}

} // namespace platform
