#include "core/install/RepositoryStep.h"

#include "core/discovery/Catalogue.h"
#include "core/discovery/ExecutablesFolder.h"
#include "core/install/RunReporter.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/repository/CatalogueStorage.h"
#include "core/repository/RepositoryContents.h"
#include "core/repository/StoringSession.h"
#include "core/repository/Tdm.h"
#include "core/support/Error.h"

#include <QScopeGuard>
#include <QSet>

namespace core {

RepositoryStep::RepositoryStep(UpdateWork& work)
    : m_work(work)
    , m_failures(work) {}

void RepositoryStep::storeAll() {
    if (!open())
        return;
    store(records(m_work.catalogue(), false));
}

void RepositoryStep::fill() {
    if (!open())
        return;
    const auto lacking = records(m_work.catalogue(), true);
    if (lacking.empty()) {
        storePublication();
        return;
    }
    const int written = store(lacking);
    if (written > 0)
        m_work.frontEnd().SetMensagem(
            (written == 1 ? QStringLiteral("O repositório não tinha 1 arquivo do catálogo, que foi "
                                           "guardado a partir dos arquivos instalados.")
                          : QStringLiteral("O repositório não tinha %1 arquivos do catálogo, que "
                                           "foram guardados a partir dos arquivos instalados."))
                .arg(written));
}

// Opens the repository, creating it when it is missing. Storing switched off
// for the installation is no failure; a repository that could not be opened
// or created is: the other workstations miss the files. True when storing
// may begin.
bool RepositoryStep::open() {
    UpdaterFrontEnd& frontEnd = m_work.frontEnd();
    Tdm& repository = m_work.services().repository;
    frontEnd.setBusy(true);
    frontEnd.idle();
    if (const auto setAside = StoringSession::recoverInterrupted(repository))
        m_work.reporter().notice(
            {QStringLiteral("Atenção"), *setAside, NoticeIcon::Warning, false});
    QString cause;
    try {
        repository.conexaoTabEXE();
    } catch (const std::exception& error) {
        cause = errorMessage(error);
    }
    frontEnd.setBusy(false);
    frontEnd.idle();
    if (cause.isEmpty() && !repository.isOpen())
        cause = repository.lastOpenError().isEmpty() ? QStringLiteral("ele não pôde ser aberto")
                                                     : repository.lastOpenError();
    // The catalogue read by this work serves, even while another
    // workstation's check replaces a shared one.
    if (cause.isEmpty() && !m_work.catalogueThere())
        cause = QStringLiteral("o catálogo de versões não está mais na pasta");
    if (!cause.isEmpty()) {
        m_failures.report(
            QStringLiteral("Os arquivos do catálogo não foram guardados no repositório para as "
                           "outras estações: %1")
                .arg(cause));
        return false;
    }
    return repository.conexaoOK();
}

// The records whose file the repository may take. onlyLacking keeps those
// installed here that the repository does not hold at all, read in one
// listing. (A file installed older than published, such as the updater's
// own, is held at its own version: looking for the catalogue's would store
// it again at every check.)
std::vector<const CatalogueRecord*> RepositoryStep::records(const Catalogue& catalogue,
                                                            bool onlyLacking) {
    QSet<QString> stored;
    if (onlyLacking) {
        for (const StoredFile& file :
             RepositoryContents(m_work.services().repository.connection()).list())
            stored.insert(file.arquivo.trimmed().toUpper());
    }
    const ExecutablesFolder folder(m_work.options().executablesFolder);
    std::vector<const CatalogueRecord*> records;
    QSet<QString> offered;
    QStringList repeated;
    for (const CatalogueRecord& record : catalogue.records()) {
        if (!UpdateWork::isFixedName(record.arquivo) && !m_work.mayBeModule(record.arquivo))
            continue;
        // A row without a name names no file.
        const QString name = record.arquivo.trimmed();
        // The file of a name is stored once, as its first row describes it.
        if (!name.isEmpty() && offered.contains(name.toUpper())) {
            repeated << name;
            continue;
        }
        offered.insert(name.toUpper());
        if (onlyLacking &&
            (name.isEmpty() || stored.contains(name.toUpper()) || !folder.modulePath(name)))
            continue;
        records.push_back(&record);
    }
    if (!repeated.isEmpty())
        m_work.frontEnd().SetMensagem(
            QStringLiteral("O catálogo publica mais de uma vez %1; só o primeiro registro de cada "
                           "um vai para o repositório.")
                .arg(repeated.join(QStringLiteral(", "))));
    return records;
}

// Stores the records' files and the publication as one batch; returns how
// many files were written.
int RepositoryStep::store(const std::vector<const CatalogueRecord*>& records) {
    UpdaterFrontEnd& frontEnd = m_work.frontEnd();
    Tdm& repository = m_work.services().repository;
    const int total = static_cast<int>(records.size());
    if (total == 0) {
        storePublication();
        return 0;
    }
    frontEnd.setCurrentItem({}, true);
    frontEnd.setBusy(true);
    frontEnd.setOverallProgress(total, 0);
    frontEnd.idle();
    const auto finish = qScopeGuard([&frontEnd] {
        frontEnd.setBusy(false);
        frontEnd.setCurrentItem({}, false);
        frontEnd.setOverallProgress(0, 0);
    });
    int written = 0;
    StoringSession session(repository);
    for (int i = 0; i < total; ++i) {
        const CatalogueRecord& record = *records[std::size_t(i)];
        const QString label = QStringLiteral("Atualizando Dados %1 de %2  -  %3")
                                  .arg(i + 1)
                                  .arg(total)
                                  .arg(record.arquivo.toLower());
        frontEnd.setCurrentItem(label, true);
        frontEnd.setOverallProgress(total, i + 1);
        frontEnd.idle();
        const StoreOutcome outcome =
            storeCatalogueRecord(repository, m_work.options().executablesFolder, record);
        // The repository has told its own failure.
        if (outcome == StoreOutcome::Failed)
            m_failures.add(1);
        // The line says a file was stored: a file without a version is not.
        if (outcome == StoreOutcome::Stored) {
            m_work.reporter().step(label);
            ++written;
        }
    }
    storePublication();
    session.finish();
    return written;
}

// The office keeps the signed publication it installed: its manifest and
// signature go beside the catalogue's files, at its sequence.
void RepositoryStep::storePublication() {
    const SignedPublication* publication = m_work.publication();
    if (!publication)
        return;
    const QString folder = m_work.options().tableDefinitionsFolder;
    for (const QString& name : {QString::fromLatin1(signing::PublicationManifest::kFileName),
                                QString::fromLatin1(SignedPublication::kSignatureFileName)}) {
        if (m_work.services().repository.storePublicationFile(
                folder + name, name, publication->sequence()) == StoreOutcome::Failed)
            m_failures.add(1);
    }
}

} // namespace core
