#pragma once

#include "core/schedule/ServiceScheduler.h"

#include <QString>

namespace platform {
class OverriddenEnvironment;
}

namespace core {
class InstallationPaths;
}

// Decides, at every minute, whom the schedule's next run is made as and
// whether it may run. The service runs as the superuser; nothing it starts
// or trusts may be changed by another user:
// - the run takes the stored network user's local account when the system
//   knows it, otherwise the program folder's owner; a stored user the system
//   does not know refuses the run, never falling back to the superuser, and
//   so does one whose name another account may have written;
// - only a program folder that belongs to the superuser and that nobody
//   else may write runs as the superuser;
// - the update program must pass the same rule for the account it runs as,
//   checked right before each run.
// The minute's files (the schedule, the log) are read and written with the
// rights of the program folder's owner, or of the run's account.
class RunPreparation {
public:
    RunPreparation(platform::OverriddenEnvironment& environment,
                   const core::InstallationPaths& paths);

    core::ServiceScheduler::MinuteContext operator()() const;

private:
    std::variant<std::optional<platform::LocalAccount>, QString> folderAccount() const;
    std::variant<std::optional<platform::LocalAccount>, QString>
    runAccount(const std::optional<platform::LocalAccount>& folderOwner) const;
    std::optional<QString> namedByAnother(const platform::LocalAccount& named,
                                          const QString& veltIni) const;
    std::variant<std::optional<platform::LocalAccount>, QString> serviceAccount() const;
    std::variant<core::ServiceScheduler::UpdateCommand, QString>
    command(const std::optional<platform::LocalAccount>& account) const;
    void useHomeOf(const std::optional<platform::LocalAccount>& account) const;

    platform::OverriddenEnvironment& m_environment;
    const core::InstallationPaths& m_paths;
};
