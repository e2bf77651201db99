#include "core/schedule/ScheduleInstaller.h"

#include "core/schedule/ServiceBatchFile.h"
#include "core/schedule/ServiceBatchRun.h"
#include "core/support/Error.h"
#include "core/support/Notifier.h"
#include "platform/Environment.h"
#include "platform/ProgramFiles.h"
#include "platform/RegistryStore.h"

#include <QFileInfo>

namespace core {
namespace {

using platform::RegistryHive;

const QString kRun = QLatin1String(kRunKey);
const QString kAutostart = QLatin1String(kAutostartValue);
const QString kServiceKey =
    QLatin1String(kServicesKey) + QLatin1Char('\\') + QLatin1String(kServiceSubkey);

} // namespace

ScheduleInstaller::ScheduleInstaller(const platform::Environment& environment,
                                     platform::RegistryStore& registry, BatchFileRunner& runner,
                                     Notifier& notifier)
    : m_environment(environment)
    , m_registry(registry)
    , m_runner(runner)
    , m_notifier(notifier) {}

bool ScheduleInstaller::install(ScheduleInstallation type) {
    if (type == ScheduleInstallation::Service)
        return installService();
    installApplication();
    return true;
}

bool ScheduleInstaller::uninstall(ScheduleInstallation type) {
    if (type == ScheduleInstallation::Service)
        return uninstallService();
    uninstallApplication();
    return true;
}

QString ScheduleInstaller::serviceProgram() const {
    return m_environment.programFolder() +
           platform::ownProgramFile(QStringLiteral("DOWNLOAD_VELT8_SV.exe"));
}

// A value already there is kept, whichever program it names.
void ScheduleInstaller::installApplication() {
    if (m_registry.value(RegistryHive::LocalMachine, kRun, kAutostart))
        return;
    if (!m_registry.setValue(RegistryHive::LocalMachine, kRun, kAutostart,
                             m_environment.programFilePath()))
        throw Error(QStringLiteral("Não foi possível gravar o valor \"%1\" na chave "
                                   "\"HKEY_LOCAL_MACHINE\\%2\" do registro do sistema.")
                        .arg(kAutostart, kRun));
}

// A key that cannot be written keeps the value; the schedule counts as
// uninstalled all the same.
void ScheduleInstaller::uninstallApplication() {
    if (m_registry.value(RegistryHive::LocalMachine, kRun, kAutostart))
        m_registry.deleteValue(RegistryHive::LocalMachine, kRun, kAutostart);
}

// Whether the service program installed itself is not asked: the start
// that follows tells whether there is a service.
bool ScheduleInstaller::installService() {
    if (!serviceProgramFound(QStringLiteral("instalado")))
        return false;
    runServiceBatch("DOW_SERV_INSTALL.bat", {.instala = true});
    if (!runServiceBatch("DOW_SERV_START.bat", {.inicia = true})) {
        failed(QStringLiteral(
            "Ocorreram problemas e o agendamento como serviço não pode ser instalado!"));
        return false;
    }
    if (!m_registry.value(RegistryHive::LocalMachine, kServiceKey, QLatin1String(kServiceSubkey)))
        m_registry.setValue(RegistryHive::LocalMachine, kServiceKey, QStringLiteral("Description"),
                            QString::fromUtf8(kServiceDescription));
    return true;
}

// A service that was not running cannot be stopped: the removal goes on.
bool ScheduleInstaller::uninstallService() {
    if (!serviceProgramFound(QStringLiteral("desinstalado")))
        return false;
    runServiceBatch("DOW_SERV_STOP.bat", {.para = true});
    if (!runServiceBatch("DOW_SERV_UNINSTALL.bat", {.desinstala = true})) {
        failed(QStringLiteral(
            "Ocorreram problemas e o agendamento como serviço não pode ser desinstalado!"));
        return false;
    }
    m_registry.deleteKey(RegistryHive::LocalMachine, kServiceKey);
    return true;
}

bool ScheduleInstaller::serviceProgramFound(const QString& action) {
    if (QFileInfo::exists(serviceProgram()))
        return true;
    failed(QStringLiteral("Agendamento como serviço não pode ser %1.\r"
                          "Arquivo “Download_VELT8_Sv.exe” não foi encontrado!\r\r"
                          "Para resolver o problema efetue a atualização do “Atualizador VELT "
                          "(Serviço)” pelo atualizador do sistema.")
               .arg(action));
    return false;
}

bool ScheduleInstaller::runServiceBatch(const char* arquivoBat,
                                        const ServiceBatchSections& sections) {
    GERA_BAT_SERVICO(sections, serviceProgram(), QLatin1String(arquivoBat),
                     QLatin1String(kServiceName), m_notifier);
    return EXECUTA_BAT_SERVICO(m_environment.programFolder() + QLatin1String(arquivoBat), m_runner,
                               m_notifier);
}

void ScheduleInstaller::failed(const QString& text) {
    m_notifier.notify({QStringLiteral("Atenção"), text, NoticeIcon::Warning, false});
}

} // namespace core
