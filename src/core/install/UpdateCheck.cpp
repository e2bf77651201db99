#include "core/install/UpdateCheck.h"

#include "core/archive/ArchiveExtraction.h"
#include "core/discovery/ModuleListEvaluation.h"
#include "core/install/CatalogueRotation.h"
#include "core/install/LeftoverTemporaries.h"
#include "core/install/PreviousCatalogue.h"
#include "core/install/UpdateWork.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/support/Error.h"
#include "platform/FolderLock.h"

#include <QFile>
#include <QFileInfo>

namespace core {
namespace {

const QString kCatalogueArchive = QStringLiteral("versao.zip");

} // namespace

int UpdateCheck::run() {
    const QString folder = m_work.options().tableDefinitionsFolder;
    PreviousCatalogue previous;
    previous.keep(m_work.catalogueSlot(), m_work.catalogueFile());
    {
        // Workstations that share the folder take turns from the rotation
        // until the new catalogue is read.
        const auto lock = m_work.lockCatalogueFolder();
        // Nobody else unpacks here now: what a killed check left goes.
        if (lock)
            clearLeftoverTemporaries(folder);
        CatalogueRotation rotation(folder, m_work.catalogueFile());
        fetchCatalogue();
        unpackCatalogue();
        m_publication.keepBesideCatalogue();
        rotation.keep();
        buildModuleList(previous);
        requireCatalogue();
    }
    return evaluateModuleList();
}

// The catalogue archive by FTP, by the accelerator or by HTTP. An archive
// left by an earlier fetch is removed first, so that a failed fetch never
// passes an old catalogue for a new one. A failed fetch ends the check with
// its own cause: there is nothing to unpack.
void UpdateCheck::fetchCatalogue() {
    const UpdateOptions& options = m_work.options();
    QFile::remove(options.tableDefinitionsFolder + kCatalogueArchive);
    m_work.requireConnection();
    const FetchRoute route = FileFetcher::catalogueRoute(options.ftp, m_work.acceleratorReady());
    FileRequest request{kCatalogueArchive,
                        options.tableDefinitionsFolder,
                        m_work.publishedFileUrl(kCatalogueArchive),
                        m_work.server().ftpHost,
                        options.proxy,
                        options.passive,
                        false,
                        Catalogue::kMaxFileSize,
                        m_work.expectedContent(kCatalogueArchive)};
    const auto failure = m_work.fetcher().fetch(route, request);
    if (failure)
        throw Error(*failure);
}

// versao.zip yields the catalogue alone, within the catalogue's size limit;
// anything else it carries is left out and named. When no catalogue results
// the check fails, saying why the archive gave none.
void UpdateCheck::unpackCatalogue() {
    const QString folder = m_work.options().tableDefinitionsFolder;
    UpdaterFrontEnd& frontEnd = m_work.frontEnd();
    QString cause;
    if (QFileInfo::exists(folder + kCatalogueArchive)) {
        ExtractionRules rules;
        rules.wanted = [](const QString& member) {
            return member.compare(QLatin1String(Catalogue::kFileName), Qt::CaseInsensitive) == 0;
        };
        rules.sizeLimit = Catalogue::kMaxFileSize;
        try {
            const QStringList ignored = extractArchive(folder + kCatalogueArchive, folder,
                                                       frontEnd.extractionProgress(), rules);
            if (!ignored.isEmpty())
                frontEnd.SetMensagem(
                    QStringLiteral("O arquivo %1 trouxe, além do catálogo, o que "
                                   "foi deixado de lado: %2")
                        .arg(kCatalogueArchive, ignored.join(QStringLiteral(", "))));
            cause =
                QStringLiteral("o arquivo %1 não contém o catálogo %2.")
                    .arg(kCatalogueArchive, QString::fromLatin1(Catalogue::kFileName).toUpper());
        } catch (const Error& error) {
            cause = error.message();
        }
        frontEnd.resetExtractionProgress();
        frontEnd.idle();
    }
    if (!QFileInfo::exists(m_work.catalogueFile()))
        throw Error(QStringLiteral("Não foi possível descompactar o arquivo verificador de "
                                   "versões, contate o suporte!") +
                    (cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause));
}

void UpdateCheck::buildModuleList(PreviousCatalogue& previous) {
    UpdaterFrontEnd& frontEnd = m_work.frontEnd();
    m_rows.clear();
    m_work.catalogueSlot() = previous.takeIfUnchanged(
        m_work.options().tableDefinitionsFolder + QLatin1String(CatalogueRotation::kOldCatalogue),
        m_work.catalogueFile());
    std::vector<const CatalogueRecord*> records = m_work.catalogue().checkList(m_work.options().uf);
    const ExecutablesFolder executables(m_work.options().executablesFolder);
    std::erase_if(records, [this, &executables](const CatalogueRecord* record) {
        return !m_work.mayBeModule(record->arquivo,
                                   executables.holdsFolder(record->arquivo.trimmed()));
    });
    frontEnd.setOverallProgress(static_cast<int>(records.size()), 0);
    for (const CatalogueRecord* record : records)
        m_rows.append({false, record->arquivo, record->descricao, {}, {}, {}, {}});
    frontEnd.rowsReset();
}

void UpdateCheck::requireCatalogue() const {
    if (QFileInfo::exists(m_work.catalogueFile()))
        return;
    m_work.frontEnd().setOverallProgress(0, 0);
    throw Error(QStringLiteral("O Sistema Não Localizou o Arquivo para fazer a Verificação das "
                               "Atualizações"));
}

int UpdateCheck::evaluateModuleList() {
    UpdaterFrontEnd& frontEnd = m_work.frontEnd();
    frontEnd.setBusy(true);
    frontEnd.idle();
    const int total = static_cast<int>(m_rows.size());
    frontEnd.setOverallProgress(total, 0);
    const auto showStatus = [&frontEnd](const QString& status) {
        frontEnd.setStatus(status);
        frontEnd.idle();
    };
    // Nothing is installed while the list is evaluated.
    const ExecutablesFolder executablesFolder(m_work.options().executablesFolder);
    ModuleListEvaluation evaluation(m_rows, m_work.catalogue(), executablesFolder,
                                    m_work.config().helpFiles);
    int count = 0;
    for (int i = 0; i < total; ++i) {
        frontEnd.idle();
        frontEnd.setOverallProgress(total, i);
        const ModuleListEvaluation::Outcome& outcome =
            evaluation.take(i, [&frontEnd] { frontEnd.idle(); });
        if (outcome.status)
            showStatus(*outcome.status);
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        m_rows[i] = outcome.row;
        if (outcome.marked)
            ++count;
        frontEnd.rowChanged(i);
    }
    // Full while the outcome is shown.
    frontEnd.setOverallProgress(total, total);
    frontEnd.setBusy(false);
    frontEnd.setStatus({});
    frontEnd.idle();
    return count;
}

} // namespace core
