/*
 * Implements the shared context of one check or run. The constructor picks the reporter once,
 * points the fetcher's accelerator route back at this work, and registers the reporter with the
 * front end until the destructor clears it. The phases then ask the work about the download server
 * and its reachability, the files it must trust, the catalogue-folder lock, how programs start,
 * the catalogue, the signed publication's expectations and which catalogue rows may be modules.
 * The catalogue and the publication sit in optionals, so a step can fill, replace or forget them.
 * The catalogue is loaded on the first catalogue() call and kept until forgetCatalogue().
 * PhaseFailures counts each failure it forwards to the same reporter.
 */
#include "core/install/UpdateWork.h"

#include "core/install/AcceleratorLaunch.h"
#include "core/install/InstallationOwnNames.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/settings/DownloadServerSelection.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/ProxyFile.h"
#include "core/support/Clock.h"
#include "core/support/DurationText.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/transfer/ProxyTarget.h"
#include "platform/Environment.h"
#include "platform/FolderLock.h"
#include "platform/Network.h"
#include "platform/ProgramFiles.h"
#include "platform/TrustedPath.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace core {
namespace {

// requireConnection throws this when neither the proxy nor the download server's host is reached.
const QString kNoConnection = QStringLiteral(
    "Problemas encontrados com a conexão de internet. Por favor, verifique! ...ou tente novamente "
    "mais tarde!");
// Created inside the table-definitions folder, so checks on workstations that share that folder
// contend for this one file.
const QString kCatalogueLock = QStringLiteral("atualizador_verificacao.lck");

// Automatico true gives the unattended reporter and false the interactive one; the work keeps this
// choice for its whole life.
std::unique_ptr<RunReporter> reporterFor(bool Automatico, UpdaterFrontEnd& frontEnd) {
    if (Automatico)
        return std::make_unique<UnattendedReporter>(frontEnd);
    return std::make_unique<InteractiveReporter>(frontEnd);
}

} // namespace

// Both the work and Updater go through this lookup, so they agree on the server that
// options.serverIndex picks.
const DownloadServerAddress& chosenServer(const UpdateOptions& options,
                                          const UpdaterConfig& config) {
    return downloadServerFor(options.serverIndex, config);
}

// Asked before every fetch, of the hosts the fetch may go to: the proxy when
// one is set (where only the proxy reaches outside, the download server's
// name may not even resolve here), and the download server.
bool serverReachable(const UpdateOptions& options, const UpdaterConfig& config,
                     const platform::Network& network) {
    // A reachable proxy settles the question at once, without resolving the server's name.
    const auto proxy = proxyTarget(options.proxy);
    if (proxy && network.reaches(proxy->hostName()))
        return true;
    const DownloadServerAddress& server = chosenServer(options, config);
    // The FTP host may carry a port after a colon: "name:21" is tested as "name". For HTTP only
    // the host part of the base URL is tested.
    const QString host = options.ftp ? server.ftpHost.section(QLatin1Char(':'), 0, 0)
                                     : QUrl(server.httpBaseUrl).host();
    return network.reaches(host);
}

UpdateWork::UpdateWork(const UpdateServices& services, const UpdateOptions& options,
                       bool Automatico)
    : m_services(services)
    , m_options(options)
    , m_reporter(reporterFor(Automatico, services.frontEnd))
    , m_fetcher(services.config, services.transfers) {
    // A new AcceleratorLaunch is made for each request over this work; received is its out
    // parameter for the bytes that came over.
    m_fetcher.setAccelerator([this](const FileRequest& request, qint64& received) {
        return AcceleratorLaunch(*this).run(request, received);
    });
    // The destructor resets this to null, so the front end is never left holding a reporter that
    // has been destroyed.
    m_services.frontEnd.setReporter(m_reporter.get());
}

UpdateWork::~UpdateWork() {
    m_services.frontEnd.setReporter(nullptr);
}

// The time comes from the services' clock, not from the system, and is formatted as "dd/MM/yyyy as
// HH:mm".
QString UpdateWork::dateTimeNow() const {
    const QDateTime now = m_services.clock.now();
    return now.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" as ") +
           now.toString(QStringLiteral("HH:mm"));
}

const DownloadServerAddress& UpdateWork::server() const {
    return chosenServer(m_options, m_services.config);
}

QString UpdateWork::publishedFileUrl(const QString& fileName) const {
    // The whole address is lowered, base URL included, so a file name in mixed case is requested
    // in lower case.
    return (server().httpBaseUrl + QStringLiteral("contabilidade/velt8zip/") + fileName).toLower();
}

void UpdateWork::requireConnection() const {
    if (!serverReachable(m_options, m_services.config, m_services.network))
        throw Error(kNoConnection);
}

bool UpdateWork::acceleratorReady() const {
    // Both must hold: the option is ticked and the program file exists now.
    return m_options.accelerator && QFileInfo::exists(acceleratorPath());
}

QString UpdateWork::acceleratorPath() const {
    return m_services.environment.programFolder() +
           platform::ownProgramFile(QStringLiteral("download_pluguin.exe"));
}

// The settings the work read, the folders it writes into and runs from.
void UpdateWork::requireTrustedFiles() const {
    // Without superuser rights nothing is examined and the call returns at once.
    if (!platform::hasSuperuserRights())
        return;
    const QString program = m_services.environment.programFolder();
    const QStringList used = {InstallationPaths(m_services.environment).veltIniPath(),
                              program + QLatin1String(UpdaterConfig::kFileName),
                              program + QLatin1String(DownloadSettings::kFileName),
                              program + QLatin1String(ProxyFile::kFileName),
                              program + QLatin1String(SignedPublication::kSequencesFileName),
                              m_options.executablesFolder,
                              m_options.tableDefinitionsFolder};
    // The first path found untrusted throws with its reason, and the paths after it are not
    // examined.
    for (const QString& path : used) {
        if (const auto untrusted = platform::untrustedPathReason(path))
            throw Error(QStringLiteral("Com os direitos do superusuário, a atualização não usa o "
                                       "que outros usuários podem alterar: %1.")
                            .arg(*untrusted));
    }
}

// Only another check holding the folder too long stops this one. A lock file
// that cannot be used (a folder that takes no writing, or something else
// planted under its name) must not lock every later check out: the work
// goes on without it.
std::unique_ptr<platform::FolderLock> UpdateWork::lockCatalogueFolder() const {
    const QString folder = m_options.tableDefinitionsFolder;
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    const std::chrono::seconds wait = m_services.config.catalogueLockWait;
    bool timedOut = false;
    // While it waits, the idle callback keeps the front end responding; acquire reports a timeout
    // through timedOut.
    auto lock = platform::FolderLock::acquire(
        folder + kCatalogueLock, wait, [&frontEnd] { frontEnd.idle(); }, &timedOut);
    // Only a timeout throws. Any other failure to lock returns an empty pointer, and the caller
    // goes on unlocked.
    if (timedOut)
        throw Error(QStringLiteral("Não foi possível reservar a pasta %1 para receber o catálogo "
                                   "de versões: outra verificação de atualizações a está usando "
                                   "há mais de %2.")
                        .arg(QDir::toNativeSeparators(folder), durationText(wait)));
    return lock;
}

// The installers' limit for an awaited program; the accelerator sets its
// own.
ProgramStartRules UpdateWork::startRules(bool wait) const {
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    // frontEnd is captured by reference; it belongs to the services, which outlive the work.
    ProgramStartRules rules{m_services.config.windowsRunner, [&frontEnd] {
                                frontEnd.idle();
                            }};
    // When nothing is awaited, timeLimit keeps the default of ProgramStartRules.
    if (wait)
        rules.timeLimit = m_services.config.installerLimit;
    return rules;
}

QString UpdateWork::catalogueFile() const {
    // pathIgnoringCase finds the catalogue's name in the folder whatever its letter case.
    return pathIgnoringCase(m_options.tableDefinitionsFolder, QLatin1String(Catalogue::kFileName));
}

const Catalogue& UpdateWork::catalogue() {
    // If load throws, m_catalogue stays empty, so the next call tries to read the file again.
    if (!m_catalogue)
        m_catalogue = Catalogue::load(catalogueFile());
    return *m_catalogue;
}

bool UpdateWork::catalogueThere() const {
    // Once the catalogue is read this is true without looking at the disk, even if the file has
    // since gone.
    return m_catalogue || QFileInfo::exists(catalogueFile());
}

std::optional<ExpectedContent> UpdateWork::expectedContent(const QString& name) const {
    // When the configuration requires no signed publication, there is no expectation, and callers
    // check nothing.
    if (!SignedPublication::required(m_services.config))
        return std::nullopt;
    // Once a signed publication is required, every file is refused until one has been accepted.
    if (!m_publication)
        throw Error(QStringLiteral("O arquivo %1 não foi baixado: nenhuma publicação assinada foi "
                                   "aceita.")
                        .arg(name.trimmed()));
    return m_publication->expected(name);
}

// The server could otherwise replace the settings, the updater's programs or
// the journal, or set the table-definitions folder aside.
bool UpdateWork::mayBeModule(const QString& arquivo, bool namesFolder) {
    const QString name = arquivo.trimmed();
    // A name that is neither one of the installation's own names nor an existing folder passes
    // without a message.
    if (!isInstallationOwnName(name) && !namesFolder)
        return true;
    // The key is lower-cased, so "Foo" and "FOO" produce one message; a refused name returns false
    // each time it is asked.
    if (!m_refusedRows.contains(name.toLower())) {
        m_refusedRows.insert(name.toLower());
        m_services.frontEnd.SetMensagem(
            QStringLiteral("O catálogo publica %1, que não é um módulo: é um arquivo ou pasta da "
                           "própria instalação. Ele foi ignorado.")
                .arg(name));
    }
    return false;
}

bool UpdateWork::mayBeModule(const QString& arquivo) {
    // The row's trimmed name is appended to the executables folder, and an existing directory
    // there counts as naming a folder.
    return mayBeModule(arquivo, QFileInfo(m_options.executablesFolder + arquivo.trimmed()).isDir());
}

// Never fetched by the run, always stored.
bool UpdateWork::isFixedName(const QString& caption) {
    // Compared trimmed and lower-cased: " 7Z.DLL " matches "7z.dll".
    const QString name = caption.trimmed().toLower();
    return name == QLatin1String("download.exe") || name == QLatin1String("7z.dll") ||
           name == QLatin1String("7za.dll");
}

void PhaseFailures::report(const QString& text) {
    // Each reported text counts one failure; add() takes in failures that were counted elsewhere.
    ++m_count;
    m_reporter.failure(text);
}

} // namespace core
