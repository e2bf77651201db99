/*
 * Answers the environment's questions from Linux's own sources. APPDATA maps to the XDG
 * configuration folder. The program file is /proc/self/exe with links resolved. A debugger is seen
 * through TracerPid in /proc/self/status. homeFolder tries HOME, then the account's entry, then
 * the temporary folder, so a missing or relative HOME never yields a relative path.
 */
#include "platform/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// What Windows calls the user's application data folder: the user's
// configuration folder of the XDG base directories (XDG_CONFIG_HOME when it
// is an absolute path, otherwise ~/.config).
QString configurationFolder() {
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::cleanPath(homeFolder() + QStringLiteral("/.config"));
}

class LinuxEnvironment : public Environment {
public:
    QString variable(const QString& name) const override {
        if (name == QLatin1String("APPDATA"))
            return configurationFolder();
        // Any other name is read from the process environment; an unset one gives an empty string.
        return QString::fromLocal8Bit(qgetenv(name.toLocal8Bit().constData()));
    }

    QString programFilePath() const override {
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    }

    QString programFolder() const override {
        return withTrailingSeparator(QFileInfo(programFilePath()).absolutePath());
    }

    bool debuggerAttached() const override {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("TracerPid:"))
                return line.mid(10).trimmed() != "0";
        }
        return false;
    }
};

} // namespace

QString homeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return QDir::cleanPath(home);
    // Only an absolute home folder from the account entry is taken; a missing entry or a relative
    // one falls to the temporary folder.
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_dir[0] == '/')
        return QDir::cleanPath(QFile::decodeName(account->pw_dir));
    return QDir::tempPath();
}

std::unique_ptr<Environment> createSystemEnvironment() {
    return std::make_unique<LinuxEnvironment>();
}

} // namespace platform
