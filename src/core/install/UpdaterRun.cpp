// The download-and-install run over the ticked rows of the module list.

#include "core/archive/ArchiveExtraction.h"
#include "core/discovery/ModuleRowEvaluation.h"
#include "core/discovery/VersionProbing.h"
#include "core/install/InstallationOwnNames.h"
#include "core/install/RemoteArchiveName.h"
#include "core/install/RepositoryStep.h"
#include "core/install/RunJournal.h"
#include "core/install/ServerQuery.h"
#include "core/install/Updater.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/repository/CatalogueStorage.h"
#include "core/repository/Tdm.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/support/TextConversion.h"
#include "core/transfer/ResumableParts.h"
#include "platform/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <array>
#include <memory>

namespace core {

struct Updater::RunState {
    bool serverModule = false;
    std::array<bool, 5> installers{};
    std::unique_ptr<RunJournal> journal;
    // The installed name of each module moved aside, by its row's name.
    QHash<QString, QString> movedNames;
    // Modules left as they were because their installed file could not be
    // moved aside, by their row's name.
    QSet<QString> skipped;
};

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

void Updater::EfetuaDownloads(bool Automatico) {
    m_failures = 0;
    m_refusedRows.clear();
    const WorkScope scope(*this, Automatico);
    downloadAndInstall();
}

void Updater::downloadAndInstall() {
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    m_repositorySource = RepositorySource::Unasked;
    m_bytesFromInternet = 0;
    m_bytesFromRepository = 0;
    frontEnd.setOverallProgress(0, 0);
    m_reporter->begins(QStringLiteral("Download iniciado: ") + dateTimeNow() + QLatin1Char('.'));
    RunState state;
    try {
        runSteps(state);
    } catch (const std::exception& error) {
        // Nothing of a failed run stays half done: every module moved aside
        // goes back before the failure is reported.
        if (state.journal) {
            state.journal->restoreAll();
            state.journal->finish();
        }
        reportRunFailure(errorMessage(error));
    }
}

void Updater::runSteps(RunState& state) {
    report(QStringLiteral("Servidor para Download: ") + m_options.serverText.trimmed());
    requireTrustedFiles();
    scanSelection(state);
    if (m_options.accelerator)
        provisionAccelerator();
    VerificaPlugins();
    if (state.serverModule)
        guardConnectedUsers();
    state.journal = std::make_unique<RunJournal>(m_options.executablesFolder);
    removeStaleParts();
    if (FileFetcher::moduleRoute(m_options.ftp, acceleratorReady()) == FetchRoute::Accelerator)
        fetchByAccelerator(state);
    else
        fetchByWindows(state);
    runInstallers(state);
    cleanUp(state);
    restartServer(state);
    reevaluateRunRows();
    storeInRepository(&RepositoryStep::storeAll);
    notifyEnd(QStringLiteral("Fim da Atualização!"), NoticeIcon::Information);
}

void Updater::scanSelection(RunState& state) const {
    const QString serverModule = m_services.config.serverModule.trimmed().toLower();
    bool selected = false;
    for (const ModuleRow& row : m_rows) {
        if (!row.checked)
            continue;
        selected = true;
        if (row.arquivo.toLower().trimmed() == serverModule)
            state.serverModule = true;
    }
    if (!selected)
        throw Error(QStringLiteral("Nenhum Módulo foi Especificado para Download!"));
}

// A ticked row that the run fetches: none of the updater's own files, and a
// module, not a file of the installation.
bool Updater::isRunModule(const ModuleRow& row) {
    return row.checked && !isFixedName(row.arquivo) && mayBeModule(row.arquivo);
}

// The server module is never replaced under connected users.
void Updater::guardConnectedUsers() const {
    const int users =
        VerificaServidor(QStringLiteral("Versão: ") + VersaoPrograma(m_services.environment) +
                         QStringLiteral(" [*.zip]"));
    if (users == 1)
        throw Error(QStringLiteral(
            "Existe (1) usuário conectado ao sistema! \r\ndesconecte-o e tente outra vez..."));
    if (users != 0)
        throw Error(QStringLiteral("Existem (%1) usuários conectados ao sistema! \r\ndesconecte-os "
                                   "e tente outra vez...")
                        .arg(users));
}

void Updater::fetchByAccelerator(RunState& state) {
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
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
        report(label);
        if (!moveAside(state, row.arquivo)) {
            frontEnd.setOverallProgress(total, ++position);
            continue;
        }
        const QString remote = prepareFetch(row.arquivo);
        if (takeFromRepository(state, row.arquivo, remote)) {
            frontEnd.setOverallProgress(total, ++position);
            continue;
        }
        requireConnection();
        frontEnd.idle();
        const auto failure = fetchModuleArchive(FetchRoute::Accelerator, row.arquivo, remote);
        frontEnd.idle();
        frontEnd.setOverallProgress(total, ++position);
        // The accelerator's cause, then what became of the module.
        if (failure)
            reportFailure(*failure);
        afterFetch(state, row.arquivo, remote, false);
    }
    frontEnd.setOverallProgress(0, 0);
    frontEnd.setCurrentItem({}, false);
}

void Updater::fetchByWindows(RunState& state) {
    for (const ModuleRow& row : std::as_const(m_rows)) {
        if (!isRunModule(row))
            continue;
        report(QStringLiteral("Baixando: ") + row.arquivo.toLower());
        if (!moveAside(state, row.arquivo))
            continue;
        const QString remote = prepareFetch(row.arquivo);
        if (takeFromRepository(state, row.arquivo, remote))
            continue;
        requireConnection();
        const auto failure =
            fetchModuleArchive(FileFetcher::moduleRoute(m_options.ftp, false), row.arquivo, remote);
        if (failure)
            reportFailure(*failure);
        afterFetch(state, row.arquivo, remote, failure.has_value());
    }
}

// A module's archive, fetched into the executables folder, no larger than
// it may unpack into. The FTP host is lower-cased, as the family's servers
// expect.
FileRequest Updater::moduleRequest(const QString& caption, const QString& remote) {
    return {remote,
            m_options.executablesFolder,
            catalogueUrl(remote),
            currentServer().ftpHost.toLower(),
            m_options.proxy,
            m_options.passive,
            true,
            moduleSizeLimit(caption)};
}

// Fetches a module's archive from the download server, counting the bytes
// that came over the link, whatever became of them: not what a part kept
// from an earlier transfer, but what replaced a part thrown away.
std::optional<QString> Updater::fetchModuleArchive(FetchRoute route, const QString& caption,
                                                   const QString& remote) {
    const qint64 before = m_fetcher.receivedBytes();
    const auto failure = m_fetcher.fetch(route, moduleRequest(caption, remote));
    m_bytesFromInternet += m_fetcher.receivedBytes() - before;
    return failure;
}

// The parts that transfers cut short left wait for the next run, but not
// for a module the catalogue no longer publishes, nor for days.
void Updater::removeStaleParts() {
    QSet<QString> published;
    try {
        for (const CatalogueRecord& record : loadedCatalogue().records())
            published.insert(remoteArchiveName(record.arquivo));
    } catch (const Error&) {
        // Without the catalogue nothing tells which parts are still wanted.
        return;
    }
    const QStringList removed = core::removeStaleParts(m_options.executablesFolder, published);
    if (!removed.isEmpty())
        report(QStringLiteral("Removidos os downloads incompletos que não serão retomados: ") +
               removed.join(QStringLiteral(", ")));
}

// Only a module whose installed file is safe as "_old" may be fetched: the
// fetch replaces the file, and a failed one puts the "_old" copy back. A
// module that cannot be moved aside is skipped and reported. False then.
bool Updater::moveAside(RunState& state, const QString& caption) {
    const QString name = caption.trimmed();
    const auto installed = installedFile(m_options.executablesFolder, name);
    if (!installed)
        return true;
    if (state.journal->moveAside(*installed)) {
        state.movedNames.insert(name, *installed);
        return true;
    }
    state.skipped.insert(name);
    const QString old = *installed + QStringLiteral("_old");
    const QString cause =
        QFileInfo::exists(m_options.executablesFolder + old)
            ? QStringLiteral("já existe o arquivo %1, deixado por uma atualização anterior")
                  .arg(old)
            : QStringLiteral("não foi possível renomeá-lo para %1").arg(old);
    reportFailure(QStringLiteral("O módulo %1 não foi atualizado e a versão instalada foi "
                                 "mantida: %2.")
                      .arg(name.toLower(), cause));
    return false;
}

// The remote name of a module; an archive of that name left by an earlier
// run goes first, so a failed fetch never unpacks it again.
QString Updater::prepareFetch(const QString& caption) const {
    const QString remote = remoteArchiveName(caption);
    QFile::remove(m_options.executablesFolder + remote);
    return remote;
}

// The installer and unpack checks of one fetched module. A module that did
// not arrive keeps its previous file (the clean-up puts it back) and counts
// as a failure.
void Updater::afterFetch(RunState& state, const QString& caption, const QString& remote,
                         bool failureReported) {
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    const QString folder = m_options.executablesFolder;
    bool unpacked = true;
    if (isArchiveName(remote) && QFileInfo::exists(folder + remote)) {
        try {
            extractArchive(folder + remote, folder, frontEnd.extractionProgress(),
                           moduleArchiveRules(caption));
        } catch (const Error& error) {
            reportFailure(error.message());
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
            reportFailure((state.movedNames.contains(name)
                               ? QStringLiteral("O módulo %1 não foi baixado; a versão anterior "
                                                "foi mantida.")
                               : QStringLiteral("O módulo %1 não foi baixado e não foi "
                                                "instalado."))
                              .arg(name.toLower()));
        return;
    }
    if (!failureReported)
        report(QStringLiteral("Módulo %1 obtido do servidor de download %2.")
                   .arg(name.toLower(), m_options.serverText.trimmed()));
    markInstaller(state, name);
}

// An installer among the modules installed runs after the downloads.
void Updater::markInstaller(RunState& state, const QString& name) const {
    const QStringList& installers = m_services.config.installerModules;
    for (qsizetype k = 0; k < installers.size() && k < qsizetype(state.installers.size()); ++k) {
        if (name.toUpper() == installers.at(k).toUpper())
            state.installers[k] = true;
    }
}

// What a module's archive may install: nothing of the installation itself,
// at the top of the executables folder or below it, and no more than a
// generous multiple of the module's published size.
ExtractionRules Updater::moduleArchiveRules(const QString& caption) {
    const QString executables = QDir(m_options.executablesFolder).absolutePath();
    const QString tabdef = QDir(m_options.tableDefinitionsFolder).absolutePath();
    const QString tabdefInside = tabdef.startsWith(executables + QLatin1Char('/'))
                                     ? tabdef.mid(executables.size() + 1)
                                     : QString();
    ExtractionRules rules;
    rules.refused = [tabdefInside](const QString& member) -> std::optional<QString> {
        const bool inTabdef =
            !tabdefInside.isEmpty() &&
            (member.compare(tabdefInside, Qt::CaseInsensitive) == 0 ||
             member.startsWith(tabdefInside + QLatin1Char('/'), Qt::CaseInsensitive));
        if (inTabdef || !installationOwnPart(member).isEmpty())
            return QStringLiteral("que pertence à própria instalação e não a um módulo");
        return std::nullopt;
    };
    rules.sizeLimit = moduleSizeLimit(caption);
    return rules;
}

// The most bytes a module may take, fetched or unpacked: a generous multiple
// of its published size; no limit when the catalogue gives none.
qint64 Updater::moduleSizeLimit(const QString& caption) {
    constexpr qint64 kFactor = 10;
    constexpr qint64 kFloor = 64 << 20;
    const CatalogueRecord* record = QFileInfo::exists(catalogueFile())
                                        ? loadedCatalogue().find(caption.trimmed().toLower())
                                        : nullptr;
    if (record && record->tamanho && *record->tamanho > 0 && *record->tamanho < 1e12)
        return qint64(*record->tamanho * 1024) * kFactor + kFloor;
    return DownloadLimit::kNone;
}

// Installers run after every download, one after the other in the
// configured order, silently when unattended or when the box is ticked.
void Updater::runInstallers(const RunState& state) {
    const QStringList parameters =
        m_reporter->unattended() || m_options.silentInstallers
            ? QStringList{QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")}
            : QStringList{};
    const QStringList& installers = m_services.config.installerModules;
    for (qsizetype k = 0; k < installers.size() && k < qsizetype(state.installers.size()); ++k) {
        if (!state.installers[k])
            continue;
        runInstaller(installers.at(k), parameters);
    }
}

// An installer that fails is a failure of its module: the module arrived,
// but what it installs did not. The run goes on with the next one.
void Updater::runInstaller(const QString& installer, const QStringList& parameters) {
    try {
        startOrReport(pathIgnoringCase(m_options.executablesFolder, installer), parameters, true);
    } catch (const ProgramFailed& failed) {
        reportFailure(QStringLiteral("O instalador %1 não concluiu a instalação: %2")
                          .arg(installer.toLower(), failed.message()));
    }
}

// A program that started and then failed is its caller's to report.
void Updater::startOrReport(const QString& program, const QStringList& parameters, bool wait) {
    try {
        if (!startProgram(program, parameters, false, wait))
            reportFailure(QStringLiteral("Não foi possível executar o programa %1.")
                              .arg(QDir::toNativeSeparators(program)));
    } catch (const ProgramFailed&) {
        throw;
    } catch (const Error& error) {
        reportFailure(error.message());
    }
}

// Each module that arrived drops its "_old" copy; each that did not gets it
// back. Then the journal goes.
void Updater::cleanUp(RunState& state) {
    const QString folder = m_options.executablesFolder;
    for (const ModuleRow& row : std::as_const(m_rows)) {
        const QString name = row.arquivo.trimmed();
        if (!isRunModule(row) || state.skipped.contains(name))
            continue;
        const QString moved = state.movedNames.value(name, name);
        if (installedFile(folder, name))
            QFile::remove(folder + moved + QStringLiteral("_old"));
        else
            restoreOldCopy(folder, moved);
    }
    state.journal->finish();
    state.journal.reset();
}

// The list shows what is now on disk: a module the run installed loses its
// tick and shows its new version; one that did not arrive keeps both.
void Updater::reevaluateRunRows() {
    if (!QFileInfo::exists(catalogueFile()))
        return;
    try {
        const Catalogue& catalogue = loadedCatalogue();
        const ExecutablesFolder folder(m_options.executablesFolder);
        for (int i = 0; i < m_rows.size(); ++i) {
            if (!isRunModule(m_rows[i]))
                continue;
            ModuleRow row = m_rows[i];
            evaluateModuleRow(row, catalogue, folder, m_services.config.helpFiles);
            m_rows[i] = row;
            m_services.frontEnd.rowChanged(i);
        }
    } catch (const Error&) {
        // The rows left keep what the check showed; the run itself went
        // through.
    }
}

void Updater::restartServer(const RunState& state) {
    if (!state.serverModule)
        return;
    const auto server = installedFile(m_options.executablesFolder, m_services.config.serverModule);
    if (server)
        startOrReport(m_options.executablesFolder + *server, {}, false);
}

void Updater::reportRunFailure(const QString& message) {
    ++m_failures;
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    frontEnd.setBusy(false);
    frontEnd.setCurrentItem({}, false);
    frontEnd.idle();
    frontEnd.setOverallProgress(0, 0);
    notifyEnd(QStringLiteral("Ocorreram problemas e o Download não foi Realizado!\r\n\r\nErro: ") +
                  message,
              NoticeIcon::Error);
}

} // namespace core
