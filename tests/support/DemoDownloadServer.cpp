/*
 * Starts the demo-server script from VELT_SOURCE_DIR inside a temporary folder. That folder holds
 * the written manifest, the served "servidor" tree, the "modelo" folder passed as --configura, and
 * the "registro" request log. The constructor blocks until the server prints a line starting with
 * "pronto ". The other methods then read or replace files in that folder while the process keeps
 * serving, and the destructor kills it. createInstallation and publishArchive each run an external
 * program, and they throw when it fails or exceeds kStartMs.
 */
#include "support/DemoDownloadServer.h"

#include "support/FileContents.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>

namespace testing_support {
namespace {

// This one limit bounds the server's start, the installation script and each 7z run.
constexpr int kStartMs = 60000;

// For example, "demo-server" becomes "$VELT_SOURCE_DIR/scripts/demo-server".
QString script(const char* name) {
    return qEnvironmentVariable("VELT_SOURCE_DIR") + QStringLiteral("/scripts/") +
           QLatin1String(name);
}

QString modelFolder(const QTemporaryDir& folder) {
    return folder.filePath(QStringLiteral("modelo"));
}

} // namespace

DemoDownloadServer::DemoDownloadServer(const QByteArray& manifest, const QString& accelerator) {
    writeFileBytes(manifestPath(), manifest);
    // The model folder must exist before the server starts, because its path is passed as
    // --configura.
    QDir().mkpath(modelFolder(m_folder));
    QStringList arguments = {
        QStringLiteral("--manifesto"), manifestPath(),
        QStringLiteral("--pasta"),     m_folder.filePath(QStringLiteral("servidor")),
        QStringLiteral("--configura"), modelFolder(m_folder),
        QStringLiteral("--registro"),  m_folder.filePath(QStringLiteral("registro"))};
    if (!accelerator.isEmpty())
        arguments << QStringLiteral("--acelerador") << accelerator;
    // A test that ends abruptly takes its server with it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Standard error goes straight to the test's own output, so only standard output is scanned
    // for the ready line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(script("demo-server"), arguments);
    const QDeadlineTimer deadline(kStartMs);
    QByteArray output;
    // Chunks are accumulated because a read may end mid-line. The ready marker counts either at
    // the very start of the output or at the start of a later line.
    while (!output.contains("\npronto ") && !output.startsWith("pronto ")) {
        // Whatever the server printed so far is put in the message, so that a failed start can be
        // diagnosed.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            throw std::runtime_error("demo server did not start: " + output.toStdString());
        // The short wait keeps the deadline and the exit check running even when the server prints
        // nothing.
        m_process.waitForReadyRead(100);
        output += m_process.readAll();
    }
}

DemoDownloadServer::~DemoDownloadServer() {
    // Killing the server means the temporary folder is no longer in use by it when the folder is
    // removed.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString DemoDownloadServer::publishedFolder() const {
    return m_folder.filePath(QStringLiteral("servidor/web/contabilidade/velt8zip/"));
}

void DemoDownloadServer::configure(const QString& programFolder) const {
    const QString target = QDir(programFolder).filePath(QStringLiteral("atualizador.ini"));
    // QFile::copy refuses to overwrite an existing file, so any earlier atualizador.ini is removed
    // first.
    QFile::remove(target);
    QFile::copy(QDir(modelFolder(m_folder)).filePath(QStringLiteral("atualizador.ini")), target);
}

QString DemoDownloadServer::createInstallation(const QString& folder, bool accelerator) const {
    QStringList arguments = {folder, QStringLiteral("--manifesto"), manifestPath()};
    if (accelerator)
        arguments << QStringLiteral("--acelerador");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(script("demo-installation"), arguments);
    // A timeout makes waitForFinished return false, and this is treated as a failure just like a
    // nonzero exit code.
    if (!process.waitForFinished(kStartMs) || process.exitCode() != 0)
        throw std::runtime_error("demo installation failed");
    // The trailing slash follows the convention that program folders end with "/".
    const QString program = QDir(folder).filePath(QStringLiteral("VELT_8/"));
    configure(program);
    return program;
}

void DemoDownloadServer::publishArchive(const QString& archive, const QString& member,
                                        const QByteArray& content) const {
    publishArchive(archive, {{member, content}});
}

void DemoDownloadServer::publishArchive(
    const QString& archive, const QList<std::pair<QString, QByteArray>>& members) const {
    // The staging folder and everything written into it are deleted when this function returns.
    const QTemporaryDir staging;
    QStringList names;
    for (const auto& [member, content] : members) {
        const QString file = staging.filePath(member);
        // A member such as "bin/a.exe" needs its subfolder "bin" created first.
        QDir().mkpath(QFileInfo(file).path());
        writeFileBytes(file, content);
        // The owner's execute bit is added so that the members are executable files.
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
        names << member;
    }
    const QString target = publishedFolder() + archive;
    // 7z's "a" command adds to an existing archive, so any old one is deleted to publish exactly
    // these members.
    QFile::remove(target);
    QProcess sevenZip;
    // Running in the staging folder makes the relative member names be stored as paths below the
    // archive root.
    sevenZip.setWorkingDirectory(staging.path());
    sevenZip.start(QStringLiteral("7z"), QStringList{QStringLiteral("a"), QStringLiteral("-t7z"),
                                                     QStringLiteral("-bd"), target} +
                                             names);
    if (!sevenZip.waitForFinished(kStartMs) || sevenZip.exitCode() != 0)
        throw std::runtime_error("7z could not make " + archive.toStdString());
}

QStringList DemoDownloadServer::requests() const {
    // The log is reread on each call, and a log that does not yet exist yields an empty list.
    const QString log = QString::fromUtf8(fileBytes(m_folder.filePath(QStringLiteral("registro"))));
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace testing_support
