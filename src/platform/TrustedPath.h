#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

namespace platform {

// The trust rule of work done with more rights than its users (a run as the
// superuser): a file it runs, loads, reads as settings or writes into, and
// every folder above it, must belong to the superuser or to the account the
// work is done for, and nobody else may write them (a folder with the sticky
// bit, as /tmp, excepted: there only an entry's owner may replace it).
// Otherwise another user
// could put there what the privileged work then runs or trusts. Checked right
// before each use, on the path as it is then.
//
// Nothing when path passes; otherwise the reason in Portuguese, naming the
// path, its owner and what is wrong. A path that does not exist is judged by
// the nearest folder above it that does.
std::optional<QString> untrustedPathReason(const QString& path, uid_t account = 0);

// True when this process has the superuser's rights: its privileged work
// applies the rule.
// The same for a database file, which its engine creates writable by its
// group: the superuser's own group, which holds no other user, may write it.
std::optional<QString> untrustedDatabaseReason(const QString& path);

bool hasSuperuserRights();

// The rule, applied only when this process has the superuser's rights.
std::optional<QString> untrustedForPrivilegedWork(const QString& path);

} // namespace platform
