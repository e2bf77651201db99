#pragma once

#include "core/repository/Tdm.h"
#include "core/repository/YearlyDatabaseConnection.h"

#include <functional>

namespace core {

// The repository data module as the program creates it for its whole run:
// the repository with its write errors translated through the system's
// yearly database and shown by the notifier.
class RepositoryModule {
public:
    // terminate ends the program after a deadlock; empty to carry on.
    RepositoryModule(const platform::Environment& environment, const UpdaterConfig& config,
                     Notifier& notifier, std::function<void()> terminate = {});

    Tdm& dm() { return m_dm; }

private:
    YearlyDatabaseConnection m_yearly;
    Tdm m_dm;
};

} // namespace core
