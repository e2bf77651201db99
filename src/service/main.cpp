// DOWNLOAD_VELT8_SV: the schedule served as a system service.
//   /INSTALL    registers this program as the service and enables it
//   /UNINSTALL  disables the service and removes it
//   /EXECUTAR   as the service manager starts it: serves the schedule of
//               VELT.INI, running the unattended update at the scheduled slots
#include "core/schedule/Clock.h"
#include "core/schedule/MinuteTicker.h"
#include "core/schedule/NetworkCredentials.h"
#include "core/schedule/ServiceScheduler.h"
#include "core/shell/InstallationPaths.h"
#include "core/shell/UpdaterConfig.h"
#include "core/support/Error.h"
#include "platform/Environment.h"
#include "platform/ServiceAccount.h"
#include "platform/ServiceUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kServiceName = QStringLiteral("DOWNLOAD_VELT8_SV");
const QString kDescription = QStringLiteral("Utilitário de Download (Serviço) - VELT 8.0");
const QString kRunSwitch = QStringLiteral("/EXECUTAR");

// The command-line tool runs the update: beside this program, or on the path.
QString updateProgram() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("atualizador"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("atualizador"));
    return found.isEmpty() ? beside : found;
}

// The network user stored for the service reaches the executables folder on
// the shares with its own rights: each run is made as that account when this
// system knows it. Its password is not needed for that and is never used.
void runAsNetworkUser(core::ServiceScheduler::UpdateCommand& command,
                      const platform::Environment& environment,
                      const core::InstallationPaths& paths, QTextStream& out) {
    core::NetworkUser user;
    try {
        const auto config = core::UpdaterConfig::load(environment.programFolder());
        user = core::NetworkCredentials(paths, config.cipherKey).stored();
    } catch (const core::Error& error) {
        out << error.message() << Qt::endl;
        return;
    }
    if (user.name.trimmed().isEmpty())
        return;
    const auto account = platform::localAccount(user.name);
    if (const QString* reason = std::get_if<QString>(&account)) {
        out << *reason << QStringLiteral(" As atualizações agendadas usam a conta do serviço.")
            << Qt::endl;
        return;
    }
    const auto& local = std::get<platform::LocalAccount>(account);
    command.childSetup = local.switchTo;
    command.environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : command.environment.keys()) {
        if (name.startsWith(QLatin1String("XDG_")))
            command.environment.remove(name);
    }
    command.environment.insert(QStringLiteral("HOME"), local.home);
    command.environment.insert(QStringLiteral("USER"), local.name);
    command.environment.insert(QStringLiteral("LOGNAME"), local.name);
    out << QStringLiteral("As atualizações agendadas usam a conta %1.").arg(local.name) << Qt::endl;
}

// Run as the superuser, the service must not start a program that another
// user could have changed: that user would run anything as the superuser.
std::optional<QString> unsafeToRun(const QString& program) {
    struct stat info {};
    if (::geteuid() != 0 || ::stat(QFile::encodeName(program).constData(), &info) != 0)
        return std::nullopt;
    if (info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return std::nullopt;
    return QStringLiteral("O programa %1 pode ser alterado por outros usuários além do "
                          "superusuário; o serviço não o executa. Corrija o dono e as permissões "
                          "do arquivo.")
        .arg(QDir::toNativeSeparators(program));
}

int serve(QCoreApplication& application) {
    QTextStream out(stdout);
    const QString program = updateProgram();
    if (const auto unsafe = unsafeToRun(program)) {
        QTextStream(stderr) << *unsafe << Qt::endl;
        return 1;
    }
    const auto environment = platform::createSystemEnvironment();
    const core::InstallationPaths paths(*environment);
    const auto clock = core::createSystemClock();
    core::ServiceScheduler::UpdateCommand command{
        program,
        {QStringLiteral("verificar"), QStringLiteral("--automatico"),
         QStringLiteral("--pasta-programa"), environment->programFolder()},
        {},
        {}};
    runAsNetworkUser(command, *environment, paths, out);
    core::ServiceScheduler scheduler(paths, command);
    QObject::connect(&scheduler, &core::ServiceScheduler::lineWritten,
                     [&out](const QString& line) { out << line << Qt::endl; });
    core::MinuteTicker ticker(*clock, QStringLiteral("TimerAg"));
    QObject::connect(&ticker, &core::MinuteTicker::minuteReached, &scheduler,
                     &core::ServiceScheduler::minuteReached);
    ticker.start();
    out << QStringLiteral("Agendamento do atualizador em serviço: %1")
               .arg(QDir::toNativeSeparators(paths.veltIniPath()))
        << Qt::endl;
    return application.exec();
}

int report(const std::optional<QString>& failure) {
    if (!failure)
        return 0;
    QTextStream(stderr) << *failure << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QString command = application.arguments().value(1).toUpper();
    if (command == QLatin1String("/INSTALL"))
        return report(platform::registerService(
            {kServiceName, kDescription, QCoreApplication::applicationFilePath(), {kRunSwitch}}));
    if (command == QLatin1String("/UNINSTALL"))
        return report(platform::unregisterService(kServiceName));
    if (command == kRunSwitch)
        return serve(application);
    QTextStream(stderr) << QStringLiteral("Uso: %1 /INSTALL | /UNINSTALL | /EXECUTAR")
                               .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                        << Qt::endl;
    return 1;
}
