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
// Otherwise another user could put there what the privileged work then runs
// or trusts. Checked right before each use, on the path as it is then.
//
// The path is judged as written, component by component: a link counts
// only where the folder holding it passed (in a sticky folder it must itself
// belong to the superuser or the account), and then its target is judged as
// written too. A link in a user's folder fails with that folder, wherever
// it leads.
//
// Nothing when path passes; otherwise the reason in Portuguese, naming the
// path, its owner and what is wrong. A path that does not exist is judged by
// the nearest folder above it that does.
std::optional<QString> untrustedPathReason(const QString& path, uid_t account = 0);

// The same for a database file, which its engine creates writable by its
// group: the superuser's own group, which holds no other user, may write it.
// A link in its place, or anything but a file, fails.
std::optional<QString> untrustedDatabaseReason(const QString& path);

// True when this process has the superuser's rights: its privileged work
// applies the rule.
bool hasSuperuserRights();

// The rule, applied only when this process has the superuser's rights.
std::optional<QString> untrustedForPrivilegedWork(const QString& path);

} // namespace platform
