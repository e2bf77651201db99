#include "platform/WindowClassChannel.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kConnectTimeoutMs = 1000;
// Requests and replies are small records; a longer frame is not one of ours.
constexpr qsizetype kMaxFrame = 64 * 1024;

const QString kMachineFolder = QStringLiteral("/tmp/.velt-servidor");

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

// What is left after the complete frames can only grow into a frame too long.
bool oversized(const QByteArray& incomplete) {
    return incomplete.size() > 4 + kMaxFrame;
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool isPrivateFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// A folder that others may write only with the sticky bit, so that nobody but
// a socket's owner can remove or replace it.
bool isSharedFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) &&
           ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
}

QString userFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime.startsWith(QLatin1Char('/')) && ::lstat(native(runtime).constData(), &info) == 0 &&
        isPrivateFolder(info))
        return privateFolder(runtime + QStringLiteral("/velt"));
    return privateFolder(QStringLiteral("/tmp/velt-") + QString::number(geteuid()));
}

// The folder of machine-wide channels. A client only looks (a missing folder
// holds no socket); a server makes it when missing. Both refuse one that a
// third user owns, who could replace the socket in it and answer in the
// server's place.
QString sharedFolder(const QString& path, bool serving) {
    const QByteArray name = native(path);
    if (serving && ::mkdir(name.constData(), 0700) == 0)
        ::chmod(name.constData(), 01777);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        if (errno == ENOENT && !serving)
            return path;
        throw UnsafeChannel{path};
    }
    if (!isSharedFolder(info) || (info.st_uid != 0 && info.st_uid != geteuid()))
        throw UnsafeChannel{path};
    return path;
}

QString channelFolder(ChannelScope scope, bool serving) {
    const QString chosen = qEnvironmentVariable(kChannelFolderVariable);
    if (scope == ChannelScope::User)
        return chosen.isEmpty() ? userFolder() : privateFolder(chosen);
    return sharedFolder(chosen.isEmpty() ? kMachineFolder : chosen, serving);
}

QString socketPath(const QString& className, ChannelScope scope, bool serving) {
    return channelFolder(scope, serving) + QLatin1Char('/') + className;
}

// Opens the lock file beside a socket, made when missing, without following a
// link; only a plain file will do. Read access is enough for flock, so a lock
// file another user made in the machine-wide folder serves as well.
int openLockFile(const QString& path) {
    const QByteArray name = native(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0644);
        if (fd < 0 && errno == EEXIST)
            continue; // made by another process in between
        if (fd < 0)
            break;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
            return fd;
        ::close(fd);
        break;
    }
    throw UnsafeChannel{path};
}

} // namespace

QString privateFolder(const QString& path) {
    const QByteArray name = native(path);
    ::mkdir(name.constData(), 0700);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !isPrivateFolder(info))
        throw UnsafeChannel{path};
    return path;
}

QString windowClassSocketPath(const QString& className, ChannelScope scope) {
    return socketPath(className, scope, false);
}

WindowClassServer::WindowClassServer(QString className, ChannelScope scope, Handler handler,
                                     QObject* parent)
    : QObject(parent)
    , m_className(std::move(className))
    , m_scope(scope)
    , m_handler(std::move(handler))
    , m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &WindowClassServer::acceptConnections);
}

WindowClassServer::~WindowClassServer() {
    // The socket goes while the claim still holds, so it never removes a
    // socket of the next holder.
    m_server->close();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool WindowClassServer::claim() {
    if (m_lock >= 0)
        return true;
    const QString lockPath = socketPath(m_className, m_scope, true) + QStringLiteral(".lock");
    const int fd = openLockFile(lockPath);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        throw UnsafeChannel{lockPath};
    }
    m_lock = fd;
    return true;
}

bool WindowClassServer::listen() {
    if (m_lock < 0)
        return false;
    const QString path = socketPath(m_className, m_scope, true);
    // The claim is ours: a socket still there was left by a process that ended.
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        return false;
    // Every local user may connect to a machine-wide program; the user's own
    // folder already keeps the others out.
    m_server->setSocketOptions(m_scope == ChannelScope::Machine ? QLocalServer::WorldAccessOption
                                                                : QLocalServer::NoOptions);
    return m_server->listen(path);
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
    if (oversized(buffer))
        socket->abort();
}

std::optional<QByteArray> sendToWindowClass(const QString& className, ChannelScope scope,
                                            const QByteArray& request, int timeoutMs) {
    const QString path = socketPath(className, scope, false);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError:
        case QLocalSocket::ConnectionRefusedError:
            return std::nullopt; // no socket, or one left by a program that ended
        case QLocalSocket::SocketTimeoutError:
            throw WindowClassTimeout{};
        default:
            throw WindowClassUnreachable{path, socket.errorString()};
        }
    }
    socket.write(frame(request));
    socket.flush();
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray buffer;
    while (true) {
        if (auto reply = takeFrame(buffer))
            return reply;
        if (oversized(buffer))
            throw WindowClassUnreachable{path, QStringLiteral("resposta longa demais")};
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            if (socket.state() != QLocalSocket::ConnectedState)
                throw WindowClassUnreachable{path,
                                             QStringLiteral("conexão encerrada sem resposta")};
            throw WindowClassTimeout{};
        }
        buffer.append(socket.readAll());
    }
}

} // namespace platform
