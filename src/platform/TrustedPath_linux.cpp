#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

QString ownerName(uid_t owner) {
    if (const passwd* account = ::getpwuid(owner))
        return QString::fromLocal8Bit(account->pw_name);
    return QString::number(owner);
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString cannotExamine(const QString& path) {
    return QStringLiteral("%1 não pôde ser examinado").arg(shown(path));
}

std::optional<QString> ownerReason(const QString& path, uid_t owner, uid_t account) {
    if (owner == 0 || owner == account)
        return std::nullopt;
    return QStringLiteral("%1 pertence ao usuário %2, que não é o superusuário nem a conta da "
                          "atualização")
        .arg(shown(path), ownerName(owner));
}

std::optional<QString> judge(const QString& path, const struct stat& info, uid_t account,
                             bool rootGroupMayWrite = false) {
    if (const auto reason = ownerReason(path, info.st_uid, account))
        return reason;
    // In a folder with the sticky bit (/tmp) only an entry's owner may
    // remove or rename it: the entries below were judged on their own.
    const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    const mode_t othersWrite =
        rootGroupMayWrite && info.st_gid == 0 ? S_IWOTH : (S_IWGRP | S_IWOTH);
    if (!sticky && (info.st_mode & othersWrite) != 0)
        return QStringLiteral("%1 (do usuário %2) pode ser alterado por outros usuários "
                              "(permissões %3)")
            .arg(shown(path), ownerName(info.st_uid))
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return std::nullopt;
}

std::optional<QString> linkTarget(const QString& link, const struct stat& info) {
    // Some links (those of /proc) tell no length.
    std::vector<char> target(std::max<size_t>(static_cast<size_t>(info.st_size), PATH_MAX) + 1);
    const ssize_t length =
        ::readlink(QFile::encodeName(link).constData(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size())
        return std::nullopt;
    return QFile::decodeName(QByteArray(target.data(), length));
}

QString joined(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString parentOf(const QString& folder) {
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

// The path without its last component, as written: a textual cleaning
// would take "link/.." for the folder that holds the link.
QString folderOf(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QDir::currentPath();
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

} // namespace

// The path is looked up as the kernel would, from "/", one component at a
// time, and each one is judged where it is met: a folder that fails ends the
// walk, so a link is followed only out of a folder that passed, and its
// target is then walked as written too ("..", against the real folder
// reached so far). What a user may put in his own folder, a link to a
// folder of the superuser included, therefore never passes.
std::optional<QString> untrustedPathReason(const QString& path, uid_t account) {
    const QString absolute = QDir::isAbsolutePath(path) ? path : joined(QDir::currentPath(), path);
    QStringList pending = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString reached = QStringLiteral("/");
    struct stat folder {};
    if (::lstat("/", &folder) != 0)
        return cannotExamine(reached);
    if (const auto reason = judge(reached, folder, account))
        return reason;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            reached = parentOf(reached);
            if (::lstat(QFile::encodeName(reached).constData(), &folder) != 0)
                return cannotExamine(reached);
            continue;
        }
        const QString next = joined(reached, name);
        struct stat info {};
        if (::lstat(QFile::encodeName(next).constData(), &info) != 0) {
            // What does not exist, or is out of this process's reach, is
            // judged by the nearest folder above it that it reaches: the
            // one reached, which passed, so that only its owner may make
            // anything appear there.
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES)
                return std::nullopt;
            return cannotExamine(next);
        }
        if (S_ISLNK(info.st_mode)) {
            // Only its owner may replace a link in a sticky folder.
            if ((folder.st_mode & S_ISVTX) != 0) {
                if (const auto reason = ownerReason(next, info.st_uid, account))
                    return reason;
            }
            const auto target = linkTarget(next, info);
            if (!target)
                return cannotExamine(next);
            if (++links > kMaxLinks)
                return QStringLiteral("%1 passa por links demais").arg(shown(path));
            if (target->startsWith(QLatin1Char('/'))) {
                reached = QStringLiteral("/");
                ::lstat("/", &folder);
            }
            pending = target->split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            continue;
        }
        if (const auto reason = judge(next, info, account))
            return reason;
        if (!S_ISDIR(info.st_mode))
            return std::nullopt;
        reached = next;
        folder = info;
    }
    return std::nullopt;
}

std::optional<QString> untrustedDatabaseReason(const QString& path) {
    if (const auto reason = untrustedPathReason(folderOf(path)))
        return reason;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(cannotExamine(path));
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 não é um arquivo").arg(shown(path));
    return judge(path, info, 0, true);
}

bool hasSuperuserRights() {
    return ::geteuid() == 0;
}

std::optional<QString> untrustedForPrivilegedWork(const QString& path) {
    if (!hasSuperuserRights())
        return std::nullopt;
    return untrustedPathReason(path, 0);
}

} // namespace platform
