#include "core/install/UpdateRun.h"

#include "core/archive/ArchiveExtraction.h"
#include "core/discovery/ModuleRowEvaluation.h"
#include "core/discovery/VersionProbing.h"
#include "core/install/ModuleArchiveRules.h"
#include "core/install/RemoteArchiveName.h"
#include "core/install/RunJournal.h"
#include "core/install/ServerQuery.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/transfer/ResumableParts.h"
#include "platform/Environment.h"

#include <QFile>
#include <QFileInfo>

namespace core {
namespace {

// The installed file of a module, found without regard to letter case as
// the check finds it; nothing when none is there.
std::optional<QString> installedFile(const QString& folder, const QString& name) {
    const QString path = pathIgnoringCase(folder, name);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return QFileInfo(path).fileName();
}

} // namespace

UpdateRun::UpdateRun(UpdateWork& work, QList<ModuleRow>& rows)
    : m_work(work)
    , m_rows(rows)
    , m_failures(work)
    , m_repository(work)
    , m_internet(work)
    , m_programs(work) {}

UpdateRun::~UpdateRun() = default;

void UpdateRun::selectModules() {
    const QString serverModule = m_work.config().serverModule.trimmed().toLower();
    bool selected = false;
    for (const ModuleRow& row : std::as_const(m_rows)) {
        if (!row.checked)
            continue;
        selected = true;
        if (row.arquivo.toLower().trimmed() == serverModule)
            m_serverModule = true;
    }
    if (!selected)
        throw Error(QStringLiteral("Nenhum Módulo foi Especificado para Download!"));
}

// Nothing of a failed run stays half done.
void UpdateRun::perform() {
    try {
        steps();
    } catch (...) {
        if (m_journal) {
            m_journal->restoreAll();
            m_journal->finish();
        }
        throw;
    }
}

void UpdateRun::steps() {
    if (m_serverModule)
        guardConnectedUsers();
    m_journal = std::make_unique<RunJournal>(m_work.options().executablesFolder);
    removeStaleParts();
    if (FileFetcher::moduleRoute(m_work.options().ftp, m_work.acceleratorReady()) ==
        FetchRoute::Accelerator)
        obtainByAccelerator();
    else
        obtainOneByOne();
    m_programs.runInstallers();
    cleanUp();
    restartServer();
    reevaluateRows();
}

// A ticked row that the run fetches: none of the updater's own files, and a
// module, not a file of the installation.
bool UpdateRun::isRunModule(const ModuleRow& row) {
    return row.checked && !UpdateWork::isFixedName(row.arquivo) && m_work.mayBeModule(row.arquivo);
}

// The server module is never replaced under connected users.
void UpdateRun::guardConnectedUsers() const {
    const int users = VerificaServidor(QStringLiteral("Versão: ") +
                                       VersaoPrograma(m_work.services().environment) +
                                       QStringLiteral(" [*.zip]"));
    if (users == 1)
        throw Error(QStringLiteral(
            "Existe (1) usuário conectado ao sistema! \r\ndesconecte-o e tente outra vez..."));
    if (users != 0)
        throw Error(QStringLiteral("Existem (%1) usuários conectados ao sistema! \r\ndesconecte-os "
                                   "e tente outra vez...")
                        .arg(users));
}

// The parts that transfers cut short left wait for the next run, but not
// for a module the catalogue no longer publishes, nor for days.
void UpdateRun::removeStaleParts() {
    QSet<QString> published;
    try {
        for (const CatalogueRecord& record : m_work.catalogue().records())
            published.insert(remoteArchiveName(record.arquivo));
    } catch (const Error&) {
        // Without the catalogue nothing tells which parts are still wanted.
        return;
    }
    const QStringList removed =
        core::removeStaleParts(m_work.options().executablesFolder, published);
    if (!removed.isEmpty())
        m_work.report(
            QStringLiteral("Removidos os downloads incompletos que não serão retomados: ") +
            removed.join(QStringLiteral(", ")));
}

void UpdateRun::obtainByAccelerator() {
    UpdaterFrontEnd& frontEnd = m_work.frontEnd();
    const int total = static_cast<int>(std::count_if(
        m_rows.cbegin(), m_rows.cend(), [](const ModuleRow& row) { return row.checked; }));
    int position = 0;
    frontEnd.setCurrentItem({}, true);
    frontEnd.setOverallProgress(total, 0);
    for (const ModuleRow& row : std::as_const(m_rows)) {
        if (!isRunModule(row))
            continue;
        const QString label = QStringLiteral("Baixando %1 de %2  -  %3")
                                  .arg(position + 1)
                                  .arg(total)
                                  .arg(row.arquivo.toLower());
        frontEnd.setCurrentItem(label, true);
        m_work.report(label);
        if (!moveAside(row.arquivo)) {
            frontEnd.setOverallProgress(total, ++position);
            continue;
        }
        const QString remote = prepareFetch(row.arquivo);
        if (m_repository.take(row.arquivo, remote)) {
            m_programs.moduleInstalled(row.arquivo.trimmed());
            frontEnd.setOverallProgress(total, ++position);
            continue;
        }
        m_work.requireConnection();
        frontEnd.idle();
        const auto failure = m_internet.fetch(FetchRoute::Accelerator, row.arquivo, remote);
        frontEnd.idle();
        frontEnd.setOverallProgress(total, ++position);
        // The accelerator's cause, then what became of the module.
        if (failure)
            m_failures.report(*failure);
        afterFetch(row.arquivo, remote, false);
    }
    frontEnd.setOverallProgress(0, 0);
    frontEnd.setCurrentItem({}, false);
}

void UpdateRun::obtainOneByOne() {
    for (const ModuleRow& row : std::as_const(m_rows)) {
        if (!isRunModule(row))
            continue;
        m_work.report(QStringLiteral("Baixando: ") + row.arquivo.toLower());
        if (!moveAside(row.arquivo))
            continue;
        const QString remote = prepareFetch(row.arquivo);
        if (m_repository.take(row.arquivo, remote)) {
            m_programs.moduleInstalled(row.arquivo.trimmed());
            continue;
        }
        m_work.requireConnection();
        const auto failure = m_internet.fetch(FileFetcher::moduleRoute(m_work.options().ftp, false),
                                              row.arquivo, remote);
        if (failure)
            m_failures.report(*failure);
        afterFetch(row.arquivo, remote, failure.has_value());
    }
}

// Only a module whose installed file is safe as "_old" may be fetched: the
// fetch replaces the file, and a failed one puts the "_old" copy back. A
// module that cannot be moved aside is skipped and reported. False then.
bool UpdateRun::moveAside(const QString& caption) {
    const QString folder = m_work.options().executablesFolder;
    const QString name = caption.trimmed();
    const auto installed = installedFile(folder, name);
    if (!installed)
        return true;
    if (m_journal->moveAside(*installed)) {
        m_movedNames.insert(name, *installed);
        return true;
    }
    m_skipped.insert(name);
    const QString old = *installed + QStringLiteral("_old");
    const QString cause =
        QFileInfo::exists(folder + old)
            ? QStringLiteral("já existe o arquivo %1, deixado por uma atualização anterior")
                  .arg(old)
            : QStringLiteral("não foi possível renomeá-lo para %1").arg(old);
    m_failures.report(QStringLiteral("O módulo %1 não foi atualizado e a versão instalada foi "
                                     "mantida: %2.")
                          .arg(name.toLower(), cause));
    return false;
}

// The remote name of a module; an archive of that name left by an earlier
// run goes first, so a failed fetch never unpacks it again.
QString UpdateRun::prepareFetch(const QString& caption) const {
    const QString remote = remoteArchiveName(caption);
    QFile::remove(m_work.options().executablesFolder + remote);
    return remote;
}

// The unpacking of one fetched module. A module that did not arrive keeps
// its previous file (the clean-up puts it back) and counts as a failure.
void UpdateRun::afterFetch(const QString& caption, const QString& remote, bool failureReported) {
    UpdaterFrontEnd& frontEnd = m_work.frontEnd();
    const QString folder = m_work.options().executablesFolder;
    bool unpacked = true;
    if (isArchiveName(remote) && QFileInfo::exists(folder + remote)) {
        try {
            extractArchive(folder + remote, folder, frontEnd.extractionProgress(),
                           moduleArchiveRules(m_work, caption));
        } catch (const Error& error) {
            m_failures.report(error.message());
            failureReported = true;
            unpacked = false;
        }
        frontEnd.resetExtractionProgress();
        frontEnd.idle();
    }
    const QString name = caption.trimmed();
    if (!unpacked || !installedFile(folder, name)) {
        // The repository stores the archive beside an installed module: one
        // that installed nothing must not pass for the module's.
        QFile::remove(folder + remote);
        if (!failureReported)
            m_failures.report((m_movedNames.contains(name)
                                   ? QStringLiteral("O módulo %1 não foi baixado; a versão "
                                                    "anterior foi mantida.")
                                   : QStringLiteral("O módulo %1 não foi baixado e não foi "
                                                    "instalado."))
                                  .arg(name.toLower()));
        return;
    }
    if (!failureReported)
        m_work.report(QStringLiteral("Módulo %1 obtido do servidor de download %2.")
                          .arg(name.toLower(), m_work.options().serverText.trimmed()));
    m_programs.moduleInstalled(name);
}

// Each module that arrived drops its "_old" copy; each that did not gets it
// back. Then the journal goes.
void UpdateRun::cleanUp() {
    const QString folder = m_work.options().executablesFolder;
    for (const ModuleRow& row : std::as_const(m_rows)) {
        const QString name = row.arquivo.trimmed();
        if (!isRunModule(row) || m_skipped.contains(name))
            continue;
        const QString moved = m_movedNames.value(name, name);
        if (installedFile(folder, name))
            QFile::remove(folder + moved + QStringLiteral("_old"));
        else
            restoreOldCopy(folder, moved);
    }
    m_journal->finish();
    m_journal.reset();
}

void UpdateRun::restartServer() {
    if (!m_serverModule)
        return;
    const QString folder = m_work.options().executablesFolder;
    if (const auto server = installedFile(folder, m_work.config().serverModule))
        m_programs.restartServer(folder + *server);
}

// The list shows what is now on disk: a module the run installed loses its
// tick and shows its new version; one that did not arrive keeps both.
void UpdateRun::reevaluateRows() {
    if (!QFileInfo::exists(m_work.catalogueFile()))
        return;
    try {
        const Catalogue& catalogue = m_work.catalogue();
        const ExecutablesFolder folder(m_work.options().executablesFolder);
        for (int i = 0; i < m_rows.size(); ++i) {
            if (!isRunModule(m_rows[i]))
                continue;
            ModuleRow row = m_rows[i];
            evaluateModuleRow(row, catalogue, folder, m_work.config().helpFiles);
            m_rows[i] = row;
            m_work.frontEnd().rowChanged(i);
        }
    } catch (const Error&) {
        // The rows left keep what the check showed; the run itself went
        // through.
    }
}

} // namespace core
