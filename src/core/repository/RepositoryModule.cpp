/*
 * Builds the run's repository data module, with write errors routed through the yearly database.
 */
#include "core/repository/RepositoryModule.h"

#include "core/discovery/VersionProbing.h"
#include "core/errors/RepositoryErrors.h"

namespace core {

RepositoryModule::RepositoryModule(const platform::Environment& environment,
                                   const UpdaterConfig& config, Notifier& notifier,
                                   std::function<void()> terminate)
    : m_yearly(environment, config)
    , m_dm({environment, notifier, VersaoArquivo,
            [this, &notifier, terminate](const QString& message) {
                traduzErroBanco(message, m_yearly, notifier, terminate);
            }},
           config) {}

} // namespace core
