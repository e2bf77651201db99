#include "platform/ServiceAccount.h"

#include <QByteArray>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The exit status of a child that could not take the account.
constexpr int kSwitchFailed = 126;

const passwd* findAccount(const QString& name) {
    if (const passwd* account = ::getpwnam(name.toLocal8Bit().constData()))
        return account;
    const qsizetype domainEnd = name.lastIndexOf(QLatin1Char('\\'));
    if (domainEnd < 0)
        return nullptr;
    return ::getpwnam(name.mid(domainEnd + 1).toLocal8Bit().constData());
}

} // namespace

std::variant<LocalAccount, QString> localAccount(const QString& name) {
    const passwd* account = findAccount(name.trimmed());
    if (!account)
        return QStringLiteral("A conta %1 não existe neste sistema.").arg(name);
    const uid_t user = account->pw_uid;
    const gid_t group = account->pw_gid;
    if (::geteuid() != 0 && ::geteuid() != user)
        return QStringLiteral("O serviço não pode passar à conta %1: ele não é executado como "
                              "superusuário.")
            .arg(name);
    // Everything is looked up here: the child only makes system calls.
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(account->pw_name, group, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        ::getgrouplist(account->pw_name, group, groups.data(), &count);
    }
    groups.resize(size_t(count));
    return LocalAccount{QString::fromLocal8Bit(account->pw_name),
                        QString::fromLocal8Bit(account->pw_dir), [user, group, groups] {
                            if (::geteuid() == user)
                                return;
                            if (::setgroups(groups.size(), groups.data()) != 0 ||
                                ::setgid(group) != 0 || ::setuid(user) != 0)
                                ::_exit(kSwitchFailed);
                        }};
}

} // namespace platform
