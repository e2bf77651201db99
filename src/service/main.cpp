// DOWNLOAD_VELT8_SV: the schedule served as a system service.
//   /INSTALL    registers this program as the service and enables it
//   /UNINSTALL  disables the service and removes it
//   /EXECUTAR   as the service manager starts it: serves the schedule of
//               VELT.INI, running the unattended update at the scheduled slots
#include "core/support/Clock.h"
#include "core/schedule/MinuteTicker.h"
#include "core/schedule/ServiceScheduler.h"
#include "core/settings/InstallationPaths.h"
#include "platform/Environment.h"
#include "platform/ServiceUnits.h"
#include "platform/TrustedPath.h"
#include "service/RunPreparation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString kServiceName = QStringLiteral("DOWNLOAD_VELT8_SV");
const QString kDescription = QStringLiteral("Utilitário de Download (Serviço) - VELT 8.0");
const QString kRunSwitch = QStringLiteral("/EXECUTAR");

int serve(QCoreApplication& application) {
    QTextStream out(stdout);
    const auto system = platform::createSystemEnvironment();
    platform::OverriddenEnvironment environment(*system);
    const core::InstallationPaths paths(environment);
    const auto clock = core::createSystemClock();
    core::ServiceScheduler scheduler(paths, RunPreparation(environment, paths));
    QObject::connect(&scheduler, &core::ServiceScheduler::lineWritten,
                     [&out](const QString& line) { out << line << Qt::endl; });
    core::MinuteTicker ticker(*clock, QStringLiteral("TimerAg"));
    QObject::connect(&ticker, &core::MinuteTicker::minuteReached, &scheduler,
                     &core::ServiceScheduler::minuteReached);
    ticker.start();
    out << QStringLiteral("Agendamento do atualizador em serviço: %1")
               .arg(QDir::toNativeSeparators(environment.programFolder()))
        << Qt::endl;
    return application.exec();
}

// The service runs as the superuser: a program that another user could
// change is never registered.
std::optional<QString> install() {
    const QString program = QCoreApplication::applicationFilePath();
    if (const auto untrusted = platform::untrustedForPrivilegedWork(program))
        return QStringLiteral("O serviço não foi instalado: %1.").arg(*untrusted);
    return platform::registerService({kServiceName, kDescription, program, {kRunSwitch}});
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
        return report(install());
    if (command == QLatin1String("/UNINSTALL"))
        return report(platform::unregisterService(kServiceName));
    if (command == kRunSwitch)
        return serve(application);
    QTextStream(stderr) << QStringLiteral("Uso: %1 /INSTALL | /UNINSTALL | /EXECUTAR")
                               .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                        << Qt::endl;
    return 1;
}
