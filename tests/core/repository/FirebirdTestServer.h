#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace repository_testing {

// A Firebird server of the test's own on 127.0.0.1 and a free port, run as
// the firebird user with its own configuration, security database and
// administrator password, and stopped when the object goes. Starting needs
// root, the server packages and the firebird user; otherwise start() says
// why not.
class FirebirdTestServer {
public:
    static std::unique_ptr<FirebirdTestServer> start(const QString& administratorPassword,
                                                     QString& whyNot);
    ~FirebirdTestServer();
    FirebirdTestServer(const FirebirdTestServer&) = delete;
    FirebirdTestServer& operator=(const FirebirdTestServer&) = delete;

    // "127.0.0.1/port", the server name as VELT.INI gives it.
    QString address() const;
    // A new folder the server can write into, ending with "/".
    QString makeFolder(const QString& relative) const;

private:
    FirebirdTestServer() = default;
    bool prepare(const QString& administratorPassword, QString& whyNot);
    bool run(QString& whyNot);
    QProcessEnvironment serverEnvironment() const;

    QTemporaryDir m_root;
    quint16 m_port = 0;
    QProcess m_server;
};

} // namespace repository_testing
