#include "service/RunPreparation.h"

#include "core/schedule/NetworkCredentials.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "platform/Environment.h"
#include "platform/TrustedPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Account = std::optional<platform::LocalAccount>;

// The command-line tool runs the update: beside this program, or on the path.
QString updateProgram() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("atualizador"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("atualizador"));
    return found.isEmpty() ? beside : found;
}

uid_t accountUid(const Account& account) {
    return account ? account->uid : ::geteuid();
}

// The account itself, or, for none, the service's own when the system knows
// it.
Account accountOrOwn(const Account& account) {
    if (account)
        return account;
    const auto own = platform::localAccount(::geteuid());
    if (const auto* known = std::get_if<platform::LocalAccount>(&own))
        return *known;
    return Account();
}

// The environment of a run: the service's, with the account's home and name,
// and none of the service's own session folders.
QProcessEnvironment runEnvironment(const Account& account) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("XDG_")))
            environment.remove(name);
    }
    if (const Account known = accountOrOwn(account)) {
        environment.insert(QStringLiteral("HOME"), known->home);
        environment.insert(QStringLiteral("USER"), known->name);
        environment.insert(QStringLiteral("LOGNAME"), known->name);
    }
    return environment;
}

} // namespace

RunPreparation::RunPreparation(platform::OverriddenEnvironment& environment,
                               const core::InstallationPaths& paths)
    : m_environment(environment)
    , m_paths(paths) {}

core::ServiceScheduler::MinuteContext RunPreparation::operator()() const {
    const auto owner = folderAccount();
    if (const QString* refusal = std::get_if<QString>(&owner))
        return {std::nullopt, *refusal};
    const Account& folderOwner = std::get<Account>(owner);
    useHomeOf(folderOwner);
    const auto account = runAccount(folderOwner);
    if (const QString* refusal = std::get_if<QString>(&account))
        return {folderOwner, *refusal};
    const Account& runAs = std::get<Account>(account);
    useHomeOf(runAs);
    const auto run = command(runAs);
    if (const QString* refusal = std::get_if<QString>(&run))
        return {folderOwner, *refusal};
    return {runAs, std::get<core::ServiceScheduler::UpdateCommand>(run)};
}

// The program folder's owner; none when that is the superuser (or this
// service's own account), whose folder must then pass the trust rule.
std::variant<Account, QString> RunPreparation::folderAccount() const {
    const QString folder = m_environment.programFolder();
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("a pasta do programa %1 não pôde ser examinada.")
            .arg(QDir::toNativeSeparators(folder));
    if (info.st_uid == 0 || info.st_uid == ::geteuid())
        return serviceAccount();
    const auto owner = platform::localAccount(info.st_uid);
    if (const QString* reason = std::get_if<QString>(&owner))
        return *reason;
    return Account(std::get<platform::LocalAccount>(owner));
}

// The stored network user reaches the executables folder on the shares with
// its own rights; its password is not needed for that and is never used.
std::variant<Account, QString> RunPreparation::runAccount(const Account& folderOwner) const {
    core::NetworkUser user;
    QString veltIni;
    try {
        const platform::ActingAs acting(folderOwner);
        const auto config = core::UpdaterConfig::load(m_environment.programFolder());
        user = core::NetworkCredentials(m_paths, config.cipherKey).stored();
        veltIni = m_paths.veltIniPath();
    } catch (const core::Error& error) {
        return error.message();
    }
    if (user.name.trimmed().isEmpty())
        return folderOwner;
    const auto account = platform::localAccount(user.name);
    if (const QString* reason = std::get_if<QString>(&account))
        return *reason + QStringLiteral(" Corrija o usuário de rede do agendamento.");
    const platform::LocalAccount& local = std::get<platform::LocalAccount>(account);
    if (local.uid != accountUid(folderOwner)) {
        if (const auto borrowed = namedByAnother(local, veltIni))
            return *borrowed;
    }
    if (local.uid == 0 || local.uid == ::geteuid())
        return serviceAccount();
    return Account(local);
}

// A run takes another account's rights only when that account (or the
// superuser) wrote its name: the files that name it and the program folder
// whose client library and settings the run then uses must pass the trust
// rule for it. Otherwise whoever owns the folder could run as anyone.
std::optional<QString> RunPreparation::namedByAnother(const platform::LocalAccount& named,
                                                      const QString& veltIni) const {
    const QString folder = m_environment.programFolder();
    const QStringList naming = {folder, folder + QLatin1String(core::UpdaterConfig::kFileName),
                                veltIni};
    for (const QString& path : naming) {
        if (const auto untrusted = platform::untrustedPathReason(path, named.uid))
            return QStringLiteral("o usuário de rede do agendamento indica a conta %1, mas %2; a "
                                  "atualização não é feita como %1.")
                .arg(named.name, *untrusted);
    }
    return std::nullopt;
}

// The service's own account (none), only for a program folder that passes
// the trust rule.
std::variant<Account, QString> RunPreparation::serviceAccount() const {
    if (const auto untrusted = platform::untrustedForPrivilegedWork(m_environment.programFolder()))
        return *untrusted + QLatin1Char('.');
    return Account();
}

// The update program, looked up and judged right before the run.
std::variant<core::ServiceScheduler::UpdateCommand, QString>
RunPreparation::command(const Account& account) const {
    const QString program = updateProgram();
    if (::geteuid() == 0) {
        if (const auto untrusted = platform::untrustedPathReason(program, accountUid(account)))
            return *untrusted + QStringLiteral("; o serviço não o executa.");
    }
    return core::ServiceScheduler::UpdateCommand{
        program,
        {QStringLiteral("verificar"), QStringLiteral("--automatico"),
         QStringLiteral("--pasta-programa"), m_environment.programFolder()},
        runEnvironment(account)};
}

// The per-user copy of VELT.INI (terminal servers) is the account's own.
void RunPreparation::useHomeOf(const Account& account) const {
    if (const Account known = accountOrOwn(account))
        m_environment.setVariable(QStringLiteral("APPDATA"),
                                  QDir::cleanPath(known->home + QStringLiteral("/.config")));
}
