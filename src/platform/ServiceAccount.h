#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace platform {

// A local account a child process can run as. A service started as the
// superuser hands its runs to an installation's account this way.
struct LocalAccount {
    QString name; // as the system knows it
    QString home;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    // Run in the child before its program starts: the account's groups, then
    // its group and user.
    std::function<void()> switchTo;
};

// The account named, or the reason, in Portuguese, why a child cannot run as
// it: an account this system does not know, or a process that may not change
// its user. "DOMINIO\usuario" is looked up as given, then as "usuario"
// (accounts of a directory service may carry their domain).
std::variant<LocalAccount, QString> localAccount(const QString& name);
// The same for the account of a user number (a folder's owner).
std::variant<LocalAccount, QString> localAccount(uid_t uid);

// While an object lives, this process reads, creates and writes files with
// the rights of the account (its effective user, group and groups), so that
// a file another user planted (a link, a folder in a file's place) can lead
// it nowhere that account could not go itself. Nothing changes without an
// account, or when the process cannot change its user.
class ActingAs {
public:
    explicit ActingAs(const std::optional<LocalAccount>& account);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    bool m_switched = false;
    gid_t m_group = 0;
    std::vector<gid_t> m_groups;
};

// Whether the schedule's service needs the network user's password. The
// Windows service logs the user on with it; here the service switches to the
// local account of that name, which needs none, and never uses it.
#ifdef Q_OS_WIN
inline constexpr bool kServiceUsesNetworkPassword = true;
#else
inline constexpr bool kServiceUsesNetworkPassword = false;
#endif

} // namespace platform
