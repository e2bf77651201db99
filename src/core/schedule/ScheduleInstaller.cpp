#include "core/schedule/ScheduleInstaller.h"

#include "core/schedule/ServiceBatchFile.h"
#include "core/schedule/ServiceBatchRun.h"
#include "core/schedule/ServiceFailureReason.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/support/Notifier.h"
#include "platform/Autostart.h"
#include "platform/CommandInterpreter.h"
#include "platform/Environment.h"
#include "platform/ProgramFiles.h"
#include "platform/ServiceControl.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace core {
namespace {

using Status = platform::Autostart::Change::Status;

// Why the autostart entry could not be written (installing) or removed.
void require(const platform::Autostart::Change& change, bool installing, const QString& entry,
             const QString& program) {
    const QString done = installing ? QStringLiteral("instalado") : QStringLiteral("desinstalado");
    const QString failed =
        QStringLiteral("O agendamento como aplicação não pode ser %1: ").arg(done);
    switch (change.status) {
    case Status::Done:
        return;
    case Status::UnsafeName:
        throw Error(failed + QStringLiteral("o caminho do atualizador (%1) tem um sinal de "
                                            "porcentagem ou um caractere de controle, que a "
                                            "entrada de início automático não comporta.")
                                 .arg(QDir::toNativeSeparators(program)));
    case Status::UnsafeFolder:
        throw Error(failed + QStringLiteral("a pasta %1 pode ser alterada por outros usuários.")
                                 .arg(QDir::toNativeSeparators(QFileInfo(entry).path())));
    case Status::NotRegularFile:
        throw Error(failed + QStringLiteral("%1 não é um arquivo comum (um link ou uma pasta em "
                                            "seu lugar não é seguido nem substituído).")
                                 .arg(QDir::toNativeSeparators(entry)));
    case Status::Failed:
        break;
    }
    const QString reason =
        fileSystemFailure(installing ? QStringLiteral("gravar o início automático")
                                     : QStringLiteral("apagar o início automático"),
                          QDir::toNativeSeparators(entry), change.systemError);
    if (change.systemError != EACCES && change.systemError != EPERM)
        throw Error(reason + QLatin1Char('.'));
    throw Error(reason +
                QStringLiteral(". Só o administrador do sistema (root) pode %1 o "
                               "agendamento como aplicação.")
                    .arg(installing ? QStringLiteral("instalar") : QStringLiteral("desinstalar")));
}

// EXECUTA_BAT_SERVICO tells which step failed; what the service program or
// NET said before the batch's failure line tells why. Its box carries both.
class ReasonTellingRun : public BatchFileRunner, public Notifier {
public:
    ReasonTellingRun(BatchFileRunner& runner, Notifier& notifier)
        : m_runner(runner)
        , m_notifier(notifier) {}

    std::optional<QString> run(const QString& batchFile) override {
        m_output = m_runner.run(batchFile);
        return m_output;
    }
    void finish() override { m_runner.finish(); }

    void notify(const Notice& notice) override {
        Notice told = notice;
        const QString reason = serviceFailureReason(m_output.value_or(QString()));
        if (!reason.isEmpty())
            told.text += QStringLiteral("\r\r") + reason;
        m_notifier.notify(told);
    }
    void beep() override { m_notifier.beep(); }

private:
    BatchFileRunner& m_runner;
    Notifier& m_notifier;
    std::optional<QString> m_output;
};

} // namespace

ScheduleInstaller::ScheduleInstaller(const platform::Environment& environment,
                                     platform::Autostart& autostart, BatchFileRunner& runner,
                                     Notifier& notifier)
    : m_environment(environment)
    , m_autostart(autostart)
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

// Every user's session starts the program the entry names, as it is
// named there: with the superuser's rights, only a program that nobody else
// may change, as the service program's own installation refuses.
void ScheduleInstaller::installApplication() {
    const QString program = m_environment.programFilePath();
    if (const auto untrusted = platform::untrustedForPrivilegedWork(program))
        throw Error(QStringLiteral("O agendamento como aplicação não pode ser instalado: %1.")
                        .arg(*untrusted));
    require(m_autostart.add(program), true, m_autostart.entryOf(program), program);
}

// An entry that cannot be removed would start the updater at the next logon
// all the same: the schedule stays installed.
void ScheduleInstaller::uninstallApplication() {
    const QString program = m_environment.programFilePath();
    require(m_autostart.remove(program), false, m_autostart.entryOf(program), program);
}

// Whether the service program installed itself is not asked: the start
// that follows tells whether there is a service.
bool ScheduleInstaller::installService() {
    if (!serviceStepsPossible(QStringLiteral("instalado")))
        return false;
    runServiceBatch("DOW_SERV_INSTALL.bat", {.instala = true});
    if (!runServiceBatch("DOW_SERV_START.bat", {.inicia = true})) {
        failed(QStringLiteral(
            "Ocorreram problemas e o agendamento como serviço não pode ser instalado!"));
        return false;
    }
    return true;
}

// A service that was not running cannot be stopped: the removal goes on.
bool ScheduleInstaller::uninstallService() {
    if (!serviceStepsPossible(QStringLiteral("desinstalado")))
        return false;
    runServiceBatch("DOW_SERV_STOP.bat", {.para = true});
    if (!runServiceBatch("DOW_SERV_UNINSTALL.bat", {.desinstala = true})) {
        failed(QStringLiteral(
            "Ocorreram problemas e o agendamento como serviço não pode ser desinstalado!"));
        return false;
    }
    return true;
}

// The batch files, the command interpreter and the service program run
// with the rights of whoever installs; as the superuser, the program folder
// must be one that nobody else may change.
bool ScheduleInstaller::serviceStepsPossible(const QString& action) {
    if (const auto untrusted = platform::untrustedForPrivilegedWork(
            m_environment.programFolder() + QLatin1String(platform::kCommandInterpreterProgram))) {
        failed(QStringLiteral("Agendamento como serviço não pode ser %1: %2.")
                   .arg(action, *untrusted));
        return false;
    }
    // Every step would fail, each with a box of its own.
    if (!platform::systemctlProgram()) {
        failed(QStringLiteral("Agendamento como serviço não pode ser %1: nenhum gerenciador de "
                              "serviços (systemd) está em execução neste sistema.\r\r"
                              "Escolha o agendamento como \"Aplicação\", que o atualizador "
                              "serve da área de notificação, ou instale o serviço num sistema "
                              "iniciado pelo systemd.")
                   .arg(action));
        return false;
    }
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
    ReasonTellingRun run(m_runner, m_notifier);
    return EXECUTA_BAT_SERVICO(m_environment.programFolder() + QLatin1String(arquivoBat), run, run);
}

void ScheduleInstaller::failed(const QString& text) {
    m_notifier.notify({QStringLiteral("Atenção"), text, NoticeIcon::Warning, false});
}

} // namespace core
