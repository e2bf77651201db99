/*
 * Looks up local accounts in the system's user database and turns them into LocalAccount values. A
 * value's switchTo closure changes a child process's groups, group and user, in that order. Both
 * lookups go through accountOf, which refuses unless this process is the superuser or already that
 * user, and which gathers the account's groups in advance. ActingAs changes this process's
 * effective identity in the same order: it saves the current groups and effective group first, and
 * its destructor restores them in reverse.
 */
#include "platform/ServiceAccount.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// The exit status of a child that could not take the account.
constexpr int kSwitchFailed = 126;

const passwd* findAccount(const QString& name) {
    if (const passwd* account = ::getpwnam(name.toLocal8Bit().constData()))
        return account;
    // The last backslash counts, so "A\B\c" is retried as "c".
    const qsizetype domainEnd = name.lastIndexOf(QLatin1Char('\\'));
    if (domainEnd < 0)
        return nullptr;
    return ::getpwnam(name.mid(domainEnd + 1).toLocal8Bit().constData());
}

std::vector<gid_t> groupsOf(const passwd& account) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When 64 slots are too few, getgrouplist returns -1 and sets count to the size it needs. The
    // second call fills the enlarged buffer, and the final resize trims it to the real count.
    if (::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        ::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count);
    }
    groups.resize(size_t(count));
    return groups;
}

std::variant<LocalAccount, QString> accountOf(const passwd& account, const QString& shownName) {
    const uid_t user = account.pw_uid;
    const gid_t group = account.pw_gid;
    // A process already running as that user passes this check, since switchTo then changes
    // nothing.
    if (::geteuid() != 0 && ::geteuid() != user)
        return QStringLiteral("O serviço não pode passar à conta %1: ele não é executado como "
                              "superusuário.")
            .arg(shownName);
    // Everything is looked up here: the child only makes system calls.
    const std::vector<gid_t> groups = groupsOf(account);
    // Name and home are copied out here, since the passwd record may be overwritten by the next
    // lookup.
    return LocalAccount{QString::fromLocal8Bit(account.pw_name),
                        QFile::decodeName(account.pw_dir),
                        user,
                        group,
                        groups,
                        [user, group, groups] {
                            if (::geteuid() == user)
                                return;
                            // Groups first and user last, because after setuid gives up the
                            // superuser, setgroups and setgid would be refused. Any failure ends
                            // the child with 126 rather than let it run as the wrong user.
                            if (::setgroups(groups.size(), groups.data()) != 0 ||
                                ::setgid(group) != 0 || ::setuid(user) != 0)
                                ::_exit(kSwitchFailed);
                        }};
}

} // namespace

std::variant<LocalAccount, QString> localAccount(const QString& name) {
    const passwd* account = findAccount(name.trimmed());
    if (!account)
        return QStringLiteral("A conta %1 não existe neste sistema.").arg(name);
    return accountOf(*account, name);
}

std::variant<LocalAccount, QString> localAccount(uid_t uid) {
    const passwd* account = ::getpwuid(uid);
    if (!account)
        return QStringLiteral("O usuário número %1 não tem conta neste sistema.").arg(uid);
    return accountOf(*account, QString::fromLocal8Bit(account->pw_name));
}

ActingAs::ActingAs(const std::optional<LocalAccount>& account) {
    // Switches only when this process is the superuser, and never to the superuser, where there is
    // nothing to narrow.
    if (!account || ::geteuid() != 0 || account->uid == 0)
        return;
    // getgroups with 0 returns the number of supplementary groups; the saved list lets a failed
    // switch or the destructor put them back.
    const int count = ::getgroups(0, nullptr);
    m_groups.resize(size_t(std::max(count, 0)));
    if (count < 0 || ::getgroups(count, m_groups.data()) != count)
        return;
    // The effective user goes last and comes back first: only the
    // superuser may change groups.
    if (::setgroups(account->groups.size(), account->groups.data()) != 0)
        return;
    m_group = ::getegid();
    // If either step fails, the group and groups changed so far are put back and m_switched stays
    // false.
    if (::setegid(account->gid) != 0 || ::seteuid(account->uid) != 0) {
        ::setegid(m_group);
        ::setgroups(m_groups.size(), m_groups.data());
        return;
    }
    m_switched = true;
}

ActingAs::~ActingAs() {
    if (!m_switched)
        return;
    // The real user is still the superuser, so the way back is open.
    if (::seteuid(0) != 0 || ::setegid(m_group) != 0 ||
        ::setgroups(m_groups.size(), m_groups.data()) != 0)
        std::abort();
}

} // namespace platform
