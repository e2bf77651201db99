/*
 * Implements the public entry points over the Updater's state. Each check or run builds a fresh
 * UpdateWork from the services and the current options, so the reporter, fetcher, catalogue and
 * publication last only for that call. The rows, the failure count and the module bytes live in
 * the Updater between calls. Each phase is a stack object, and a scope guard adds its failures to
 * m_failures, so the counts reach the total even when the phase throws. A check that marks modules
 * may go on into run with the same work. An exception that ends a check or run becomes one error
 * report through reportFailure.
 */
#include "core/install/Updater.h"

#include "core/install/OwnFilesProvisioning.h"
#include "core/install/PublicationAcceptance.h"
#include "core/install/RepositoryStep.h"
#include "core/install/RunJournal.h"
#include "core/install/UpdateCheck.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/settings/DownloadSettings.h"
#include "core/support/Error.h"
#include "platform/Environment.h"

#include <QScopeGuard>

namespace core {

Updater::Updater(Services services)
    : m_services(services) {}

const DownloadServerAddress& Updater::currentServer() const {
    return chosenServer(m_options, m_services.config);
}

bool Updater::InternetConectada() const {
    return serverReachable(m_options, m_services.config, m_services.network);
}

void Updater::VerificaAtualizacao(bool Automatico) {
    // Reset so that lastWorkSucceeded and moduleBytes speak only of this call.
    m_failures = 0;
    m_moduleBytes = {};
    UpdateWork work(m_services, m_options, Automatico);
    work.frontEnd().setOverallProgress(0, 0);
    work.reporter().begins(QStringLiteral("Verificação de Atualização iniciada: ") +
                           work.dateTimeNow() + QLatin1Char('.'));
    // Empty means the failure was already reported; zero marked still goes on to
    // reportCheckResult.
    if (const auto marked = check(work))
        reportCheckResult(work, *marked);
}

void Updater::EfetuaDownloads(bool Automatico) {
    m_failures = 0;
    m_moduleBytes = {};
    UpdateWork work(m_services, m_options, Automatico);
    run(work);
}

void Updater::VerificaPlugins() {
    // This call uses the interactive reporter and adds to m_failures without resetting it. It has
    // no catch, so an exception from provisionLibraries reaches the caller.
    UpdateWork work(m_services, m_options, false);
    OwnFilesProvisioning ownFiles(work);
    const auto counted = qScopeGuard([&] { m_failures += ownFiles.failures(); });
    ownFiles.provisionLibraries();
}

QStringList Updater::recoverInterruptedRun() {
    const QStringList restored = RunJournal::recoverInterruptedRun(m_options.executablesFolder);
    // The history gets a line only when something was put back.
    if (!restored.isEmpty())
        m_services.frontEnd.SetMensagem(
            QStringLiteral("Uma atualização anterior foi interrompida antes do fim; a versão "
                           "anterior destes módulos foi restaurada: ") +
            restored.join(QStringLiteral(", ")));
    return restored;
}

// The number of modules marked, or nothing when the check failed.
std::optional<int> Updater::check(UpdateWork& work) {
    OwnFilesProvisioning ownFiles(work);
    // The guard is made before the try, so the failures are counted on both the normal return and
    // the failure return.
    const auto counted = qScopeGuard([&] { m_failures += ownFiles.failures(); });
    try {
        work.report(QStringLiteral("Servidor para Download: ") + m_options.serverText.trimmed());
        work.requireTrustedFiles();
        DownloadSettings::saveEstado(m_services.environment.programFolder(), m_options.uf);
        UpdateCheck check(work, m_rows);
        check.acceptPublication();
        ownFiles.provisionLibraries();
        return check.run();
    } catch (const std::exception& error) {
        // Any std::exception, not only Error, ends the check with this single message.
        reportFailure(work,
                      QStringLiteral("Ocorreram problemas e a Verificação de Atualização não foi "
                                     "Realizada!"),
                      errorMessage(error));
        return std::nullopt;
    }
}

void Updater::run(UpdateWork& work) {
    work.frontEnd().setOverallProgress(0, 0);
    work.reporter().begins(QStringLiteral("Download iniciado: ") + work.dateTimeNow() +
                           QLatin1Char('.'));
    OwnFilesProvisioning ownFiles(work);
    UpdateRun run(work, m_rows);
    // Declared after ownFiles and run, so it is destroyed first and reads both objects while they
    // still exist.
    const auto counted = qScopeGuard([&] {
        m_failures += ownFiles.failures() + run.failures();
        // The bytes are replaced rather than added, while the failures accumulate.
        m_moduleBytes = run.moduleBytes();
    });
    try {
        work.report(QStringLiteral("Servidor para Download: ") + m_options.serverText.trimmed());
        work.requireTrustedFiles();
        // Throws when no row is ticked, which ends the run through the failure report.
        run.selectModules();
        PublicationAcceptance(work).acceptKept();
        if (m_options.accelerator)
            ownFiles.provisionAccelerator();
        ownFiles.provisionLibraries();
        run.perform();
        // Storing in the repository happens only after perform returns without throwing.
        storeInRepository(work, &RepositoryStep::storeAll);
        work.reporter().end(QStringLiteral("Fim da Atualização!"), NoticeIcon::Information);
    } catch (const std::exception& error) {
        reportFailure(work, QStringLiteral("Ocorreram problemas e o Download não foi Realizado!"),
                      errorMessage(error));
    }
}

void Updater::storeInRepository(UpdateWork& work, void (RepositoryStep::*step)()) {
    // The member pointer lets fill and storeAll share the same failure-counting guard.
    RepositoryStep repositoryStep(work);
    const auto counted = qScopeGuard([&] { m_failures += repositoryStep.failures(); });
    (repositoryStep.*step)();
}

void Updater::reportCheckResult(UpdateWork& work, int marked) {
    UpdaterFrontEnd& frontEnd = work.frontEnd();
    if (marked == 0) {
        // A check by hand stays a look at the list.
        if (work.reporter().unattended())
            storeInRepository(work, &RepositoryStep::fill);
        work.reporter().end(QStringLiteral("Nenhuma Atualização no Momento..."),
                            NoticeIcon::Information);
    } else {
        // One marked module gives the singular text; three give "Existem 3 Arquivos Disponíveis
        // para Atualização".
        const QString found =
            marked == 1
                ? QStringLiteral("Existe 1 Arquivo Disponível para Atualização")
                : QStringLiteral("Existem %1 Arquivos Disponíveis para Atualização").arg(marked);
        const QString question =
            found + QStringLiteral("\r\r") +
            (marked == 1 ? QStringLiteral("Deseja Efetuar Download do Arquivo Agora?")
                         : QStringLiteral("Deseja Efetuar Download dos Arquivos Agora?"));
        // A run begun here reuses the check's work, and its failures add to the check's own,
        // because m_failures is not reset.
        if (work.reporter().goOn(found, question))
            run(work);
    }
    // Reached after both branches, including after a run has finished or failed.
    frontEnd.setBusy(false);
    frontEnd.setOverallProgress(0, 0);
}

// What stopped a check or a run, as its one message.
void Updater::reportFailure(UpdateWork& work, const QString& text, const QString& message) {
    // The failure that stopped the work counts one more, on top of whatever the phases counted.
    ++m_failures;
    UpdaterFrontEnd& frontEnd = work.frontEnd();
    frontEnd.setBusy(false);
    frontEnd.setCurrentItem({}, false);
    frontEnd.idle();
    frontEnd.setOverallProgress(0, 0);
    work.reporter().end(text + QStringLiteral("\r\n\r\nErro: ") + message, NoticeIcon::Error);
}

} // namespace core
