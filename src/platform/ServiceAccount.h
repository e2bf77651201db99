#pragma once

#include <QString>
#include <functional>
#include <variant>

namespace platform {

// A local account a child process can run as. A service started as the
// superuser hands its runs to the network user this way.
struct LocalAccount {
    QString name; // as the system knows it
    QString home;
    // Run in the child before its program starts: the account's groups, then
    // its group and user.
    std::function<void()> switchTo;
};

// The account named, or the reason, in Portuguese, why a child cannot run as
// it: an account this system does not know, or a process that may not change
// its user. "DOMINIO\usuario" is looked up as given, then as "usuario"
// (accounts of a directory service may carry their domain).
std::variant<LocalAccount, QString> localAccount(const QString& name);

// Whether the schedule's service needs the network user's password. The
// Windows service logs the user on with it; here the service switches to the
// local account of that name, which needs none, and never uses it.
#ifdef Q_OS_WIN
inline constexpr bool kServiceUsesNetworkPassword = true;
#else
inline constexpr bool kServiceUsesNetworkPassword = false;
#endif

} // namespace platform
