// The update's repository step, made for each check or run that takes it.

#include "core/install/RepositoryStep.h"
#include "core/install/Updater.h"
#include "core/install/UpdaterFrontEnd.h"

#include <QFileInfo>

namespace core {

void Updater::storeInRepository(void (RepositoryStep::*step)()) {
    RepositoryStep repositoryStep(
        {m_services.repository, m_services.frontEnd, *m_reporter, m_options.executablesFolder,
         [this] { return m_cdsXML || QFileInfo::exists(catalogueFile()); },
         [this]() -> const Catalogue& { return loadedCatalogue(); },
         [this](const QString& arquivo) {
             return isFixedName(arquivo) || mayBeModule(arquivo);
         }});
    (repositoryStep.*step)();
    m_failures += repositoryStep.failures();
}

} // namespace core
