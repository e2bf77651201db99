#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString ownerName(uid_t owner) {
    if (const passwd* account = ::getpwuid(owner))
        return QString::fromLocal8Bit(account->pw_name);
    return QString::number(owner);
}

std::optional<QString> judge(const QString& path, const struct stat& info, uid_t account,
                             bool rootGroupMayWrite = false) {
    const QString shown = QDir::toNativeSeparators(path);
    if (info.st_uid != 0 && info.st_uid != account)
        return QStringLiteral("%1 pertence ao usuário %2, que não é o superusuário nem a conta da "
                              "atualização")
            .arg(shown, ownerName(info.st_uid));
    // In a folder with the sticky bit (/tmp) only an entry's owner may
    // remove or rename it: the entries below were judged on their own.
    const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    const mode_t othersWrite =
        rootGroupMayWrite && info.st_gid == 0 ? S_IWOTH : (S_IWGRP | S_IWOTH);
    if (!sticky && (info.st_mode & othersWrite) != 0)
        return QStringLiteral("%1 (do usuário %2) pode ser alterado por outros usuários "
                              "(permissões %3)")
            .arg(shown, ownerName(info.st_uid))
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return std::nullopt;
}

} // namespace

std::optional<QString> untrustedPathReason(const QString& path, uid_t account) {
    // Links are judged where they lead: the link itself cannot be changed
    // but by whoever may write its folder, which is judged on the way.
    QString current = QFileInfo(QDir::cleanPath(QDir(path).absolutePath())).absoluteFilePath();
    while (!QFileInfo::exists(current) && current != QLatin1String("/"))
        current = QFileInfo(current).absolutePath();
    const QString resolved = QFileInfo(current).canonicalFilePath();
    if (resolved.isEmpty())
        return QStringLiteral("%1 não pôde ser examinado").arg(QDir::toNativeSeparators(path));
    for (QString step = resolved;; step = QFileInfo(step).absolutePath()) {
        struct stat info {};
        if (::lstat(QFile::encodeName(step).constData(), &info) != 0)
            return QStringLiteral("%1 não pôde ser examinado").arg(QDir::toNativeSeparators(step));
        if (const auto reason = judge(step, info, account))
            return reason;
        if (step == QLatin1String("/"))
            return std::nullopt;
    }
}

std::optional<QString> untrustedDatabaseReason(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return untrustedPathReason(path);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 não é um arquivo").arg(QDir::toNativeSeparators(path));
    if (const auto reason = judge(path, info, 0, true))
        return reason;
    return untrustedPathReason(QFileInfo(path).absolutePath());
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
