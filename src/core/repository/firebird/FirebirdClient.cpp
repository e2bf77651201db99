#include "core/repository/firebird/FirebirdClient.h"

#include "core/support/Error.h"
#include "platform/AnsiCodePage.h"
#include "platform/Environment.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <firebird/Interface.h>
#include <locale.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

// Classic mode: every process opening a local database runs its own engine,
// and the engines share the database through the system's lock files.
constexpr const char* kEngineConfiguration = "ServerMode = Classic\n";
constexpr const char* kCharacterSetsModule = "libfbintl.so";

// A folder that only this user can enter: created with mode 0700, refused
// when it is a link or belongs to another user.
bool privateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

// In the user's cache folder (XDG_CACHE_HOME, else ~/.cache): a run without
// HOME, as a service's, takes its account's home, never the root of the
// file system.
QString engineRootFolder() {
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString cache = QDir::isAbsolutePath(configured)
                              ? QDir::cleanPath(configured)
                              : platform::homeFolder() + QStringLiteral("/.cache");
    return QDir::cleanPath(cache + QStringLiteral("/atualizador/firebird"));
}

// The engine's lock files coordinate every process that opens a local
// database. Their default folder is shared by all users and belongs to the
// server's account, so an ordinary user cannot open a database there: each
// user has a folder of his own inside the engine's root, the same for the
// window and for runs without a session. A folder the environment names
// (FIREBIRD_LOCK) is kept, for users who share one repository file.
void prepareLockFolder(const QString& root) {
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString folder = root + QStringLiteral("/lock");
    if (privateFolder(folder))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

void writeEngineConfiguration(const QString& root) {
    const QString path = root + QStringLiteral("/firebird.conf");
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == kEngineConfiguration)
        return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(kEngineConfiguration);
        file.commit();
    }
}

// The root's firebird.conf is read when the first client library starts, so
// the root is set before any is loaded.
void prepareEngineRoot() {
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    const QString root = engineRootFolder();
    if (!QDir().mkpath(QFileInfo(root).path()) || !privateFolder(root) ||
        !QDir().mkpath(root + QStringLiteral("/intl")))
        return;
    writeEngineConfiguration(root);
    qputenv("FIREBIRD", QFile::encodeName(root));
    prepareLockFolder(root);
}

bool sameFile(const QFileInfo& a, const QFileInfo& b) {
    return a.exists() && a.size() == b.size() && a.lastModified() == b.lastModified();
}

// The character-set module is found under the root, and the engine refuses
// one reached through a symbolic link, so the root holds a hard link to the
// installed module, or a copy of it on another file system.
void provideCharacterSets(Firebird::IMaster* master) {
    const QString installed = QFile::decodeName(master->getConfigManager()->getDirectory(
                                  Firebird::IConfigManager::DIR_INTL)) +
                              QLatin1Char('/') + QLatin1String(kCharacterSetsModule);
    const QString root = QFile::decodeName(master->getConfigManager()->getRootDirectory());
    const QString ours = QDir(root).filePath(QStringLiteral("intl/") + kCharacterSetsModule);
    const QFileInfo source(installed);
    if (!source.exists() || source.canonicalFilePath() == QFileInfo(ours).canonicalFilePath() ||
        sameFile(QFileInfo(ours), source))
        return;

    const QString staging = ours + QStringLiteral(".") + QString::number(getpid());
    QFile::remove(staging);
    if (::link(QFile::encodeName(installed).constData(), QFile::encodeName(staging).constData()) !=
        0) {
        if (!QFile::copy(installed, staging))
            return;
        QFile copy(staging);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    }
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(ours).constData()) != 0)
        QFile::remove(staging);
}

QString formatStatus(Firebird::IUtil* util, Firebird::IStatus* status) {
    char buffer[4096];
    util->formatStatus(buffer, sizeof buffer, status);
    // File names come back as they were given, in UTF-8; a Windows server
    // may still send its own texts in its ANSI code page.
    const QByteArray text(buffer);
    QStringList lines = (text.isValidUtf8() ? QString::fromUtf8(text) : platform::fromAnsi(text))
                            .split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.startsWith(QLatin1Char('-')))
            line.remove(0, 1);
    }
    return lines.join(QLatin1Char('\n'));
}

// The number of the system error whose text, in the C library's own
// language, is text: a Linux server sends its reason as that text.
std::optional<int> systemErrorNamed(const char* text) {
    static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (plain == locale_t(nullptr))
        return std::nullopt;
    for (int error = 1; error < 256; ++error) {
        if (std::strcmp(::strerror_l(error, plain), text) == 0)
            return error;
    }
    return std::nullopt;
}

// The codes of a status vector and the system's reason it carries: a
// number from the engine of this process, a text from a server.
EngineStatus engineStatus(const intptr_t* vector) {
    EngineStatus status;
    for (const intptr_t* entry = vector; entry[0] != isc_arg_end;) {
        switch (entry[0]) {
        case isc_arg_gds:
            if (entry[1] != 0)
                status.codes << static_cast<qint64>(entry[1]);
            break;
        case isc_arg_unix:
            status.systemError = static_cast<int>(entry[1]);
            status.systemText = QString::fromLocal8Bit(std::strerror(status.systemError.value()));
            break;
        case isc_arg_interpreted: {
            const auto* text = reinterpret_cast<const char*>(entry[1]);
            status.systemError = systemErrorNamed(text);
            const QByteArray bytes(text);
            status.systemText =
                bytes.isValidUtf8() ? QString::fromUtf8(bytes) : platform::fromAnsi(bytes);
            break;
        }
        default:
            break;
        }
        // A counted string takes its length and its address.
        entry += entry[0] == isc_arg_cstring ? 3 : 2;
    }
    return status;
}

} // namespace

FirebirdClient::FirebirdClient(Firebird::IMaster* master)
    : m_master(master)
    , m_dispatcher(master->getDispatcher())
    , m_util(master->getUtilInterface()) {}

FirebirdClient* FirebirdClient::load(const QString& path) {
    static std::map<QString, std::unique_ptr<FirebirdClient>> loaded;
    if (const auto found = loaded.find(path); found != loaded.end())
        return found->second.get();

    if (path.isEmpty())
        return nullptr;
    prepareEngineRoot();
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NODELETE);
    if (library == nullptr)
        return nullptr;
    using EntryPoint = Firebird::IMaster* (*)();
    const auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "fb_get_master_interface"));
    if (entry == nullptr)
        return nullptr;

    Firebird::IMaster* master = entry();
    provideCharacterSets(master);
    auto& client = loaded[path];
    client.reset(new FirebirdClient(master));
    return client.get();
}

// The superuser never loads a library that another user could have placed:
// he takes the system's in its place.
QString FirebirdClient::locate(const QString& name, const QString& programFolder) {
    const bool givenPath = name.contains(QLatin1Char('/'));
    const QString candidate = givenPath ? name : programFolder + name;
    if (!givenPath && !QFileInfo::exists(candidate))
        return name;
    if (platform::untrustedForPrivilegedWork(candidate))
        return givenPath ? QLatin1String(kDefaultLibrary) : name;
    return candidate;
}

void FirebirdClient::keepEngineLoaded() {
    if (m_engineKept)
        return;
    m_engineKept = true;
    const QByteArray engine = QByteArray(m_master->getConfigManager()->getDirectory(
                                  Firebird::IConfigManager::DIR_PLUGINS)) +
                              "/libEngine12.so";
    dlopen(engine.constData(), RTLD_NOW | RTLD_NODELETE);
}

FirebirdStatus::FirebirdStatus(const FirebirdClient& client)
    : m_client(client)
    , m_status(client.master()->getStatus())
    , m_wrapper(std::make_unique<Firebird::CheckStatusWrapper>(m_status)) {}

FirebirdStatus::~FirebirdStatus() {
    m_status->dispose();
}

bool FirebirdStatus::failed() const {
    return (m_wrapper->getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void FirebirdStatus::check() {
    if (!failed())
        return;
    EngineStatus engine = engineStatus(m_wrapper->getErrors());
    const QString message = formatStatus(m_client.util(), m_wrapper.get());
    m_wrapper->init();
    throw DatabaseError(message, std::move(engine));
}

} // namespace core
