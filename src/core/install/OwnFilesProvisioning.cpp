#include "core/install/OwnFilesProvisioning.h"

#include "core/discovery/ModuleComparison.h"
#include "core/discovery/VersionProbing.h"
#include "core/install/FileCopy.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/support/Error.h"
#include "core/support/TextConversion.h"
#include "platform/Environment.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {
namespace {

const QString kPluginFailed =
    QStringLiteral("Ocorreram Problemas ao Fazer Download do Plugin, Tente Novamente!");

} // namespace

void OwnFilesProvisioning::provisionLibraries() {
    m_work.forgetCatalogue();
    for (const QString& library : {QStringLiteral("7z.dll"), QStringLiteral("7za.dll")})
        provisionLibrary(library);
}

void OwnFilesProvisioning::provisionLibrary(const QString& library) {
    const QString programFolder = m_work.services().environment.programFolder();
    const QString path = programFolder + library;
    if (!libraryNeeded(library, path))
        return;
    fetchFile(library, path);
    const QString executables = m_work.options().executablesFolder;
    if (programFolder.trimmed().toUpper() != executables.trimmed().toUpper() &&
        QFileInfo::exists(path)) {
        // A copy for the modules that load the library; the updater has its
        // own, so the work goes on without it.
        try {
            CopiaArq(path, executables + library);
        } catch (const Error& error) {
            m_failures.report(QStringLiteral("A biblioteca %1 não foi copiada para a pasta dos "
                                             "executáveis: %2")
                                  .arg(library, error.message()));
        }
    }
}

// A catalogue that cannot tell a library's published version (damaged, or
// without the library's record) must not stop the check: the check fetches
// the next catalogue only after this step, so nothing would ever mend it.
// The installed library stays, and the history says why.
bool OwnFilesProvisioning::libraryNeeded(const QString& library, const QString& path) {
    try {
        return needsFile(library, path, false);
    } catch (const Error& error) {
        m_work.frontEnd().SetMensagem(QStringLiteral("A biblioteca %1 instalada foi mantida, pois "
                                                     "sua versão publicada não pôde ser lida: %2")
                                          .arg(library, error.message()));
        return false;
    }
}

// The accelerator is fetched when it is missing, has no version, or the
// catalogue publishes a greater one.
void OwnFilesProvisioning::provisionAccelerator() {
    const QString path = m_work.acceleratorPath();
    {
        // Another workstation's check may be replacing a shared catalogue:
        // it is read again whole, while that check waits.
        const auto lock = m_work.lockCatalogueFolder();
        m_work.forgetCatalogue();
        if (QFileInfo::exists(m_work.catalogueFile()))
            m_work.catalogue();
    }
    if (!needsFile(QStringLiteral("download_pluguin.exe"), path, true))
        return;
    fetchFile(QStringLiteral("download_pluguin.exe"), path);
    // It arrives as plain data: it is a program, to be started.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// The published version is VERSAO of the catalogue's record for the file;
// without a catalogue the libraries count as current (requireCatalogue
// false), while the accelerator's check fails. A missing record fails as a
// number that does not convert.
bool OwnFilesProvisioning::needsFile(const QString& arquivo, const QString& path,
                                     bool requireCatalogue) {
    if (!QFileInfo::exists(path))
        return true;
    const QString installed = VersaoArquivo(path.trimmed());
    if (installed == QLatin1String("0"))
        return true;
    if (!requireCatalogue && !QFileInfo::exists(m_work.catalogueFile()))
        return false;
    const CatalogueRecord* record = m_work.catalogue().find(arquivo);
    if (!record && !requireCatalogue)
        throw Error(QStringLiteral("o catálogo de versões %1 não tem o registro de %2.")
                        .arg(QDir::toNativeSeparators(m_work.catalogueFile()), arquivo));
    const double published = record ? record->versao : toFloat(QString());
    return published > versionNumber(installed);
}

// Over HTTP into the program folder, then checked for a version. They are
// small files, held to the catalogue's limit. The transfer replaces the
// installed file only once the new one is whole: a failed fetch leaves the
// program its previous file.
void OwnFilesProvisioning::fetchFile(const QString& remoteName, const QString& localPath) {
    m_work.requireConnection();
    if (const auto failure = fetchChecked(remoteName, localPath))
        m_failures.report(*failure);
    if (VersaoArquivo(localPath) == QLatin1String("0"))
        throw Error(kPluginFailed);
}

// A file the signed publication does not list is not fetched at all.
std::optional<QString> OwnFilesProvisioning::fetchChecked(const QString& remoteName,
                                                          const QString& localPath) {
    std::optional<ExpectedContent> expected;
    try {
        expected = m_work.expectedContent(remoteName);
    } catch (const Error& error) {
        return error.message();
    }
    return m_work.fetcher().fetchHttp({m_work.publishedFileUrl(remoteName), remoteName, localPath,
                                       m_work.options().proxy, false, Catalogue::kMaxFileSize,
                                       expected});
}

} // namespace core
