// The updater's own files: the two archive library files beside the program
// and the download accelerator.

#include "core/discovery/ModuleComparison.h"
#include "core/discovery/VersionProbing.h"
#include "core/install/FileCopy.h"
#include "core/install/Updater.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/support/Error.h"
#include "core/support/TextConversion.h"
#include "platform/Environment.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFileInfo>

namespace core {

void Updater::VerificaPlugins() {
    m_cdsXML.reset();
    for (const QString& library : {QStringLiteral("7z.dll"), QStringLiteral("7za.dll")})
        provisionLibrary(library);
}

void Updater::provisionLibrary(const QString& library) {
    const QString programFolder = m_services.environment.programFolder();
    const QString path = programFolder + library;
    if (!libraryNeeded(library, path))
        return;
    fetchUpdaterFile(library, path);
    const QString executables = m_options.executablesFolder;
    if (programFolder.trimmed().toUpper() != executables.trimmed().toUpper() &&
        QFileInfo::exists(path)) {
        // A copy for the modules that load the library; the updater has its
        // own, so the check goes on without it.
        try {
            CopiaArq(path, executables + library);
        } catch (const Error& error) {
            reportFailure(QStringLiteral("A biblioteca %1 não foi copiada para a pasta dos "
                                         "executáveis: %2")
                              .arg(library, error.message()));
        }
    }
}

// A catalogue that cannot tell a library's published version (damaged, or
// without the library's record) must not stop the check: the check fetches
// the next catalogue only after this step, so nothing would ever mend it.
// The installed library stays, and the history says why.
bool Updater::libraryNeeded(const QString& library, const QString& path) {
    try {
        return needsUpdaterFile(library, path, false);
    } catch (const Error& error) {
        m_services.frontEnd.SetMensagem(
            QStringLiteral("A biblioteca %1 instalada foi mantida, pois "
                           "sua versão publicada não pôde ser lida: %2")
                .arg(library, error.message()));
        return false;
    }
}

// Step 6 of the run: the accelerator is fetched when it is missing, has no
// version, or the catalogue publishes a greater one.
void Updater::provisionAccelerator() {
    const QString path = acceleratorPath();
    {
        // Another workstation's check may be replacing a shared catalogue:
        // it is read again whole, while that check waits.
        const auto lock = lockCatalogueFolder();
        m_cdsXML.reset();
        if (QFileInfo::exists(catalogueFile()))
            loadedCatalogue();
    }
    if (needsUpdaterFile(QStringLiteral("download_pluguin.exe"), path, true))
        fetchAccelerator();
}

// Whether one of the updater's own files must be fetched. The published
// version is VERSAO of the catalogue's record for the file; without a
// catalogue the libraries count as current (requireCatalogue false), while
// the accelerator's check fails. A missing record fails as a number that
// does not convert.
bool Updater::needsUpdaterFile(const QString& arquivo, const QString& path, bool requireCatalogue) {
    if (!QFileInfo::exists(path))
        return true;
    const QString installed = VersaoArquivo(path.trimmed());
    if (installed == QLatin1String("0"))
        return true;
    if (!requireCatalogue && !QFileInfo::exists(catalogueFile()))
        return false;
    const CatalogueRecord* record = loadedCatalogue().find(arquivo);
    if (!record && !requireCatalogue)
        throw Error(QStringLiteral("o catálogo de versões %1 não tem o registro de %2.")
                        .arg(QDir::toNativeSeparators(catalogueFile()), arquivo));
    const double published = record ? record->versao : toFloat(QString());
    return published > versionNumber(installed);
}

} // namespace core
