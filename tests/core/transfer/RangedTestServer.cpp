/*
 * Test-side client for the ranged fixture server. The constructor runs python3 on
 * ranged_http_server.py through startReportingPort. url, get and lines then address whatever
 * port() reports, and get speaks raw HTTP/1.0 over a socket instead of using the code under test.
 */
#include "RangedTestServer.h"

#include <QTcpSocket>
#include <stdexcept>

namespace transfer_testing {

// Version 1 has shift 0 and is patternBody(size) itself. Version 3 asks for size + 122 pattern
// bytes and drops the first 122, so each version comes out exactly size bytes long.
QByteArray changingFileBody(int version, qint64 size) {
    // Each version is the pattern shifted by 61 more bytes.
    const qint64 shift = 61 * (version - 1);
    return patternBody(size + shift).mid(shift);
}

RangedTestServer::RangedTestServer() {
    startReportingPort(QStringLiteral("/usr/bin/python3"),
                       {fixture(QStringLiteral("ranged_http_server.py"))});
}

QString RangedTestServer::url(const QString& pathAndQuery) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery);
}

QByteArray RangedTestServer::get(const QString& pathAndQuery) const {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port()));
    if (!socket.waitForConnected(5000))
        throw std::runtime_error("the ranged test server does not answer");
    // HTTP/1.0: the server closes the connection after its answer.
    socket.write("GET " + pathAndQuery.toLatin1() + " HTTP/1.0\r\n\r\n");
    // Reading stops once the server closes the connection, or after five seconds with no new data.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) {
    }
    const QByteArray answer = socket.readAll();
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

QStringList RangedTestServer::lines(const QString& pathAndQuery) const {
    return QString::fromLatin1(get(pathAndQuery)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace transfer_testing
