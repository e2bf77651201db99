#pragma once

#include "core/repository/firebird/FirebirdClient.h"
#include "core/settings/UpdaterConfig.h"
#include "core/errors/RepositoryErrors.h"

namespace platform {
class Environment;
}

namespace core {

class FirebirdAttachment;

// The system's database of the current year (VELT + Ano + ".FDB" in the
// folder of code "B"), opened with the repository's user for the two checks
// of the repository's error translation that read it.
class YearlyDatabaseConnection : public YearlyDatabase {
public:
    YearlyDatabaseConnection(
        const platform::Environment& environment, UpdaterConfig config,
        QString defaultClient = QLatin1String(FirebirdClient::kDefaultLibrary));

    DetailSettings detailSettings() override;
    MaintenanceLock maintenanceLock() override;

private:
    FirebirdAttachment connect() const;

    const platform::Environment& m_environment;
    UpdaterConfig m_config;
    QString m_defaultClient;
};

} // namespace core
