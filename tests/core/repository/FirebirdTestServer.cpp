/*
 * Starts a private Firebird server for repository tests. start checks for root, the server binary,
 * setpriv and the firebird user. prepare then builds an m_root folder with copies of the charset
 * module and security database, a firebird.conf bound to a free loopback port, and the
 * administrator password set through gsec. run launches the server as the firebird user and polls
 * that port until it accepts connections. gsec and the server share the environment from
 * serverEnvironment, which points FIREBIRD and FIREBIRD_LOCK into m_root. makeFolder gives tests
 * database folders owned by firebird, and the destructor stops the server.
 */
#include "repository/FirebirdTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace repository_testing {
namespace {

const QString kServer = QStringLiteral("/usr/sbin/firebird");
const QString kSetpriv = QStringLiteral("/usr/bin/setpriv");

// An empty result, from a missing or failing fb_config, makes prepare report firebird-dev as
// missing.
QString fbConfig(const QString& option) {
    QProcess process;
    process.start(QStringLiteral("fb_config"), {option});
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Listening on port 0 lets the system pick an unused port; the probe closes on return, leaving
// only the number for the configuration.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // Succeeds only when the whole content was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void giveToFirebird(const QString& path) {
    // start has already checked that the firebird user exists, so user is not null here; chown
    // failures are ignored.
    const passwd* user = getpwnam("firebird");
    const auto take = [user](const QString& entry) {
        [[maybe_unused]] const int result =
            ::chown(QFile::encodeName(entry).constData(), user->pw_uid, user->pw_gid);
    };
    take(path);
    // The walk goes through subfolders and includes hidden entries, so every entry under path is
    // handed to firebird.
    QDirIterator entries(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        take(entries.next());
}

// Runs a program as the firebird user and waits for it.
bool runAsFirebird(const QStringList& command, const QProcessEnvironment& environment,
                   QString& output) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv switches real and effective uid and gid to firebird and sets its supplementary
    // groups before running the command.
    process.start(kSetpriv,
                  QStringList{QStringLiteral("--reuid=firebird"),
                              QStringLiteral("--regid=firebird"), QStringLiteral("--init-groups")} +
                      command);
    const bool finished = process.waitForFinished(30000);
    output = QString::fromLocal8Bit(process.readAll());
    // True only if the program finished within 30 s, exited normally and returned 0; output holds
    // stdout and stderr merged in any case.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

std::unique_ptr<FirebirdTestServer> FirebirdTestServer::start(const QString& administratorPassword,
                                                              QString& whyNot) {
    // Handing files to firebird with chown and switching users with setpriv both need root.
    if (geteuid() != 0) {
        whyNot = QStringLiteral("the test server is started as root");
        return nullptr;
    }
    if (!QFileInfo::exists(kServer) || !QFileInfo::exists(kSetpriv) ||
        getpwnam("firebird") == nullptr) {
        whyNot = QStringLiteral("firebird3.0-server, setpriv or the firebird user is missing");
        return nullptr;
    }
    std::unique_ptr<FirebirdTestServer> server(new FirebirdTestServer);
    // On any failure the partly built server is destroyed, and its destructor stops a process that
    // had already started.
    if (!server->prepare(administratorPassword, whyNot) || !server->run(whyNot))
        return nullptr;
    return server;
}

QProcessEnvironment FirebirdTestServer::serverEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // FIREBIRD points the engine at conf, where firebird.conf and intl are; FIREBIRD_LOCK keeps
    // its lock files inside the test folder.
    environment.insert(QStringLiteral("FIREBIRD"), m_root.filePath(QStringLiteral("conf")));
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), m_root.filePath(QStringLiteral("lock")));
    return environment;
}

// Configuration, security database and administrator password, all in the
// test's own folder.
bool FirebirdTestServer::prepare(const QString& administratorPassword, QString& whyNot) {
    const QString intl = fbConfig(QStringLiteral("--intldir"));
    const QString security = fbConfig(QStringLiteral("--securedbdir"));
    if (intl.isEmpty() || security.isEmpty()) {
        whyNot = QStringLiteral("fb_config (firebird-dev) is missing");
        return false;
    }
    // QTemporaryDir makes its folder accessible to the owner only, so group and others are allowed
    // to read and enter it, letting the firebird user reach the subfolders.
    QFile::setPermissions(m_root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup);
    QDir root(m_root.path());
    root.mkpath(QStringLiteral("conf/intl"));
    root.mkpath(QStringLiteral("lock"));
    root.mkpath(QStringLiteral("data"));
    // The port is chosen before firebird.conf is written, because the configuration names it.
    m_port = freePort();
    const QString securityCopy = root.filePath(QStringLiteral("security3.fdb"));
    // The engine refuses a character-set module reached through a link.
    const bool copied =
        QFile::copy(intl + QStringLiteral("/libfbintl.so"),
                    root.filePath(QStringLiteral("conf/intl/libfbintl.so"))) &&
        QFile::copy(security + QStringLiteral("/security3.fdb"), securityCopy) &&
        writeFile(root.filePath(QStringLiteral("conf/firebird.conf")),
                  QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                 "SecurityDatabase = %2\n")
                      .arg(m_port)
                      .arg(securityCopy)
                      .toUtf8());
    if (!copied) {
        whyNot = QStringLiteral("the server's files could not be copied");
        return false;
    }
    // Ownership is handed over only after every file exists, because gsec and the server run as
    // firebird and write into this tree.
    giveToFirebird(m_root.path());

    QString output;
    // Because serverEnvironment points FIREBIRD at this conf, gsec changes SYSDBA's password in
    // the copied security database.
    if (!runAsFirebird({QStringLiteral("gsec"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                        QStringLiteral("-modify"), QStringLiteral("SYSDBA"), QStringLiteral("-pw"),
                        administratorPassword},
                       serverEnvironment(), output)) {
        whyNot = QStringLiteral("gsec failed: ") + output;
        return false;
    }
    return true;
}

bool FirebirdTestServer::run(QString& whyNot) {
    // The server gets the same environment as gsec, so it reads this conf and the security
    // database gsec has just changed.
    m_server.setProcessEnvironment(serverEnvironment());
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // The server goes with the test, even when the test is killed.
    m_server.start(kSetpriv,
                   {QStringLiteral("--reuid=firebird"), QStringLiteral("--regid=firebird"),
                    QStringLiteral("--init-groups"), QStringLiteral("--pdeathsig=KILL"), kServer});
    if (!m_server.waitForStarted()) {
        whyNot = QStringLiteral("the server did not start");
        return false;
    }
    // Polls for up to 20 s, with each attempt waiting up to 500 ms to connect and 50 ms between
    // attempts; a server that exits ends the wait at once.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(500))
            return true;
        if (m_server.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    whyNot =
        QStringLiteral("the server did not listen: ") + QString::fromLocal8Bit(m_server.readAll());
    return false;
}

// The server leaves its loop only now and then after a request to stop;
// a test's server holds nothing worth the wait.
FirebirdTestServer::~FirebirdTestServer() {
    // Nothing needs stopping when start failed before launching the server or the server has
    // already exited.
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    // If the server is still running 2 s after the request to stop, it is killed outright.
    if (!m_server.waitForFinished(2000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

QString FirebirdTestServer::address() const {
    // Host and port in the host/port form of a Firebird connection string.
    return QStringLiteral("127.0.0.1/") + QString::number(m_port);
}

QString FirebirdTestServer::makeFolder(const QString& relative) const {
    const QString folder = m_root.filePath(QStringLiteral("data/") + relative);
    QDir().mkpath(folder);
    // The whole data tree is handed over again on each call, so the new folder and any parents
    // mkpath created belong to firebird.
    giveToFirebird(m_root.filePath(QStringLiteral("data")));
    // The trailing slash lets callers append a database file name directly.
    return folder + QLatin1Char('/');
}

} // namespace repository_testing
