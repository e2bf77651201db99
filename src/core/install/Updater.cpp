// The parts of the update check and the run that both use: server,
// connection, reporting, starting programs and fetching the updater's own
// files.

#include "core/install/Updater.h"

#include "core/discovery/VersionProbing.h"
#include "core/install/InstallationOwnNames.h"
#include "core/install/ProcessControl.h"
#include "core/install/RemoteArchiveName.h"
#include "core/install/RunJournal.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/settings/DownloadServerSelection.h"
#include "core/settings/DownloadSettings.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/MessageHistory.h"
#include "core/settings/ProxyFile.h"
#include "core/support/Clock.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/transfer/AcceleratorCommand.h"
#include "core/transfer/ProxyTarget.h"
#include "platform/AnsiCodePage.h"
#include "platform/Environment.h"
#include "platform/Network.h"
#include "platform/ProgramFiles.h"
#include "platform/TrustedPath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QUrl>

namespace core {
namespace {

const QString kNoConnection = QStringLiteral(
    "Problemas encontrados com a conexão de internet. Por favor, verifique! ...ou tente novamente "
    "mais tarde!");
const QString kPluginFailed =
    QStringLiteral("Ocorreram Problemas ao Fazer Download do Plugin, Tente Novamente!");

// The last line a program wrote to its errors: its own cause, after any
// progress it wrote before. UTF-8 where valid, as ours writes; a Windows
// program writes its code page.
QString lastLineOf(const QByteArray& errors) {
    const QString text =
        errors.isValidUtf8() ? QString::fromUtf8(errors) : platform::fromAnsi(errors);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\r\\n]")));
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

Updater::WorkScope::WorkScope(Updater& updater, bool Automatico)
    : m_updater(updater) {
    updater.m_reporter =
        Automatico ? static_cast<RunReporter*>(&updater.m_unattended) : &updater.m_interactive;
    updater.m_services.frontEnd.setReporter(updater.m_reporter);
}

Updater::WorkScope::~WorkScope() {
    m_updater.m_reporter = &m_updater.m_interactive;
    m_updater.m_services.frontEnd.setReporter(nullptr);
}

Updater::Updater(Services services)
    : m_services(services)
    , m_fetcher(services.config, services.transfers)
    , m_interactive(services.frontEnd)
    , m_unattended(services.frontEnd) {
    m_fetcher.setAccelerator([this](const FileRequest& request, qint64& received) {
        return runAccelerator(request, m_reporter->unattended(), received);
    });
}

Updater::~Updater() = default;

const DownloadServerAddress& Updater::currentServer() const {
    return downloadServerFor(m_options.serverIndex, m_services.config);
}

// Asked before every fetch, of the hosts the fetch may go to: the proxy when
// one is set (where only the proxy reaches outside, the download server's
// name may not even resolve here), and the download server.
bool Updater::InternetConectada() const {
    const auto proxy = proxyTarget(m_options.proxy);
    if (proxy && m_services.network.reaches(proxy->hostName()))
        return true;
    const DownloadServerAddress& server = currentServer();
    const QString host = m_options.ftp ? server.ftpHost.section(QLatin1Char(':'), 0, 0)
                                       : QUrl(server.httpBaseUrl).host();
    return m_services.network.reaches(host);
}

// With the superuser's rights, the update uses nothing that another user may
// change: the settings it read, the folders it writes into and runs from.
void Updater::requireTrustedFiles() const {
    if (!platform::hasSuperuserRights())
        return;
    const QString program = m_services.environment.programFolder();
    const QStringList used = {InstallationPaths(m_services.environment).veltIniPath(),
                              program + QLatin1String(UpdaterConfig::kFileName),
                              program + QLatin1String(DownloadSettings::kFileName),
                              program + QLatin1String(ProxyFile::kFileName),
                              m_options.executablesFolder,
                              m_options.tableDefinitionsFolder};
    for (const QString& path : used) {
        if (const auto untrusted = platform::untrustedPathReason(path))
            throw Error(QStringLiteral("Com os direitos do superusuário, a atualização não usa o "
                                       "que outros usuários podem alterar: %1.")
                            .arg(*untrusted));
    }
}

void Updater::requireConnection() const {
    if (!InternetConectada())
        throw Error(kNoConnection);
}

QString Updater::catalogueUrl(const QString& fileName) const {
    return (currentServer().httpBaseUrl + QStringLiteral("contabilidade/velt8zip/") + fileName)
        .toLower();
}

// The accelerator goes only where it is ticked and in place.
bool Updater::acceleratorReady() const {
    return m_options.accelerator && QFileInfo::exists(acceleratorPath());
}

QString Updater::acceleratorPath() const {
    return m_services.environment.programFolder() +
           platform::ownProgramFile(QStringLiteral("download_pluguin.exe"));
}

QString Updater::dateTimeNow() const {
    const QDateTime now = m_services.clock.now();
    return now.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" as ") +
           now.toString(QStringLiteral("HH:mm"));
}

// The updater's own files that the catalogue lists: never fetched by the
// run, always stored.
bool Updater::isFixedName(const QString& caption) {
    const QString name = caption.trimmed().toLower();
    return name == QLatin1String("download.exe") || name == QLatin1String("7z.dll") ||
           name == QLatin1String("7za.dll");
}

void Updater::report(const QString& text) {
    m_reporter->step(text);
}

// A failure that does not end the work (a transfer, an unpacking, an
// installer).
void Updater::reportFailure(const QString& text) {
    ++m_failures;
    m_reporter->failure(text);
}

void Updater::notifyEnd(const QString& text, NoticeIcon icon) {
    m_reporter->end(text, icon);
}

// An awaited program that never ends must not hold the update: past its
// limit it is ended and reported, and its caller goes on as after a program
// that failed.
bool Updater::startProgram(const QString& program, const QStringList& arguments, bool hidden,
                           bool wait) {
    try {
        return ExecutaEAguarda(program, arguments, hidden, wait, startRules(wait));
    } catch (const ProgramTimedOut& timedOut) {
        reportFailure(timedOut.message());
        return true;
    }
}

// The installers' limit for an awaited program; the accelerator's is set by
// runAccelerator.
ProgramStartRules Updater::startRules(bool wait) const {
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    ProgramStartRules rules{m_services.config.windowsRunner, [&frontEnd] {
                                frontEnd.idle();
                            }};
    if (wait)
        rules.timeLimit = m_services.config.installerLimit;
    return rules;
}

// Fetches one of the updater's own files (a library, the accelerator) over
// HTTP into the program folder, and checks that it is there with a version.
// They are small files, held to the catalogue's limit. The transfer replaces
// the installed file only once the new one is whole: a failed fetch leaves
// the program its previous file.
void Updater::fetchUpdaterFile(const QString& remoteName, const QString& localPath) {
    requireConnection();
    if (const auto failure = m_fetcher.fetchHttp({catalogueUrl(remoteName), remoteName, localPath,
                                                  m_options.proxy, false, Catalogue::kMaxFileSize}))
        reportFailure(*failure);
    if (VersaoArquivo(localPath) == QLatin1String("0"))
        throw Error(kPluginFailed);
}

// The accelerator arrives as plain data: it is a program, to be started.
void Updater::fetchAccelerator() {
    const QString path = acceleratorPath();
    fetchUpdaterFile(QStringLiteral("download_pluguin.exe"), path);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// Starts the accelerator for one file and waits for it, for a time that
// grows with the size the catalogue publishes for the file, when the
// catalogue is loaded. Our accelerator takes the proxy password, the file's
// limit and where to tell the bytes it received from its environment, and
// ends with this process; the family's Windows one only knows its command
// line. Nothing when the file arrived; otherwise why not, in the
// accelerator's own words when it gave them.
std::optional<QString> Updater::runAccelerator(const FileRequest& request, bool hidden,
                                               qint64& received) {
    const QString program = acceleratorPath();
    const QString native = QDir::toNativeSeparators(program);
    const QString fileName = request.remoteName.trimmed().toLower();
    const QString target = QDir(request.folder).filePath(fileName);
    TerminateProcesso(program);
    ProgramStartRules rules = startRules(true);
    rules.timeLimit = m_services.config.acceleratorLimitFor(
        m_cdsXML ? publishedKilobytes(*m_cdsXML, fileName) : std::nullopt);
    // The accelerator tells why a file did not arrive on its errors.
    QTemporaryFile errors(QDir::tempPath() + QStringLiteral("/atualizador-acelerador-XXXXXX"));
    if (errors.open())
        rules.errorsFile = errors.fileName();
    QTemporaryFile count(QDir::tempPath() + QStringLiteral("/atualizador-contagem-XXXXXX"));
    const bool ours = !platform::isWindowsProgram(program);
    if (ours) {
        AcceleratorEnvironment given{
            m_options.proxy.password, request.maxBytes, {}, QCoreApplication::applicationPid()};
        if (count.open())
            given.receivedFile = count.fileName();
        rules.environment = given.entries();
    }
    const auto counted = qScopeGuard([&] {
        if (count.isOpen())
            received += count.readAll().trimmed().toLongLong();
    });
    try {
        if (!ExecutaEAguarda(program,
                             acceleratorArguments(request.remoteName, request.folder, ours), hidden,
                             true, rules))
            return QStringLiteral("Não foi possível executar o programa %1.").arg(native);
    } catch (const ProgramTimedOut& timedOut) {
        return timedOut.message();
    } catch (const ProgramFailed&) {
        // Its file, and what it wrote to its errors, tell what went wrong.
    }
    if (const QFileInfo arrived(target); arrived.exists()) {
        // The family's accelerator knows no limit.
        if (arrived.size() <= request.maxBytes)
            return std::nullopt;
        QFile::remove(target);
        DownloadLimit limit(request.maxBytes);
        limit.measure(target, arrived.size());
        return limit.refusal(arrived.size(), false);
    }
    // Its cause ends what it wrote, however much that was.
    constexpr qint64 kCauseBytes = 4096;
    const bool cut = errors.size() > kCauseBytes;
    errors.seek(cut ? errors.size() - kCauseBytes : 0);
    QByteArray tail = errors.readAll();
    if (cut)
        tail.remove(0, tail.indexOf('\n') + 1);
    const QString told = lastLineOf(tail);
    if (told.isEmpty())
        return QStringLiteral("O acelerador de download %1 terminou sem baixar o arquivo %2 e "
                              "sem informar o motivo.")
            .arg(native, fileName);
    return QStringLiteral("O acelerador de download não baixou o arquivo %1: %2")
        .arg(fileName, told);
}

// The catalogue of the table-definitions folder, loaded when the work has
// not loaded it yet. Throws Error when it is missing or unreadable.
const Catalogue& Updater::loadedCatalogue() {
    if (!m_cdsXML)
        m_cdsXML = Catalogue::load(catalogueFile());
    return *m_cdsXML;
}

// A catalogue row names a module only when it names no file or folder of the
// installation itself (namesFolder: an existing folder of the executables):
// the server could otherwise replace the settings, the updater's programs or
// the journal, or set the table-definitions folder aside. Such a row is left
// out, and said once in the history.
bool Updater::mayBeModule(const QString& arquivo, bool namesFolder) {
    const QString name = arquivo.trimmed();
    if (!isInstallationOwnName(name) && !namesFolder)
        return true;
    if (!m_refusedRows.contains(name.toLower())) {
        m_refusedRows.insert(name.toLower());
        m_services.frontEnd.SetMensagem(
            QStringLiteral("O catálogo publica %1, que não é um módulo: é um arquivo ou pasta da "
                           "própria instalação. Ele foi ignorado.")
                .arg(name));
    }
    return false;
}

// As the files stand now, for the run, which changes them.
bool Updater::mayBeModule(const QString& arquivo) {
    return mayBeModule(arquivo, QFileInfo(m_options.executablesFolder + arquivo.trimmed()).isDir());
}

QString Updater::catalogueFile() const {
    return pathIgnoringCase(m_options.tableDefinitionsFolder, QLatin1String(Catalogue::kFileName));
}

QStringList Updater::recoverInterruptedRun() {
    const QStringList restored = RunJournal::recoverInterruptedRun(m_options.executablesFolder);
    if (!restored.isEmpty())
        m_services.frontEnd.SetMensagem(
            QStringLiteral("Uma atualização anterior foi interrompida antes do fim; a versão "
                           "anterior destes módulos foi restaurada: ") +
            restored.join(QStringLiteral(", ")));
    return restored;
}

} // namespace core
