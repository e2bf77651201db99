// The update check: fetch the catalogue, compare every module with the
// installed files, mark those that need the published file, and report.

#include "core/archive/ArchiveExtraction.h"
#include "core/discovery/ModuleListEvaluation.h"
#include "core/install/CatalogueRotation.h"
#include "core/install/LeftoverTemporaries.h"
#include "core/install/PreviousCatalogue.h"
#include "core/install/RepositoryStep.h"
#include "core/install/Updater.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/settings/DownloadSettings.h"
#include "core/support/DurationText.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "platform/Environment.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {
namespace {

const QString kCatalogueArchive = QStringLiteral("versao.zip");
const QString kCatalogueLock = QStringLiteral("atualizador_verificacao.lck");

} // namespace

void Updater::VerificaAtualizacao(bool Automatico) {
    m_failures = 0;
    m_refusedRows.clear();
    const WorkScope scope(*this, Automatico);
    m_services.frontEnd.setOverallProgress(0, 0);
    m_reporter->begins(QStringLiteral("Verificação de Atualização iniciada: ") + dateTimeNow() +
                       QLatin1Char('.'));
    int count = 0;
    try {
        report(QStringLiteral("Servidor para Download: ") + m_options.serverText.trimmed());
        requireTrustedFiles();
        DownloadSettings::saveEstado(m_services.environment.programFolder(), m_options.uf);
        VerificaPlugins();
        PreviousCatalogue previous;
        previous.keep(m_cdsXML, catalogueFile());
        {
            // Workstations that share the folder take turns from the
            // rotation until the new catalogue is read.
            const auto lock = lockCatalogueFolder();
            // Nobody else unpacks here now: what a killed check left goes.
            if (lock)
                clearLeftoverTemporaries(m_options.tableDefinitionsFolder);
            CatalogueRotation rotation(m_options.tableDefinitionsFolder, catalogueFile());
            fetchCatalogue();
            unpackCatalogue();
            rotation.keep();
            buildModuleList(previous);
            requireCatalogue();
        }
        count = evaluateModuleList();
    } catch (const std::exception& error) {
        reportCheckFailure(errorMessage(error));
        return;
    }
    reportCheckResult(count);
}

// Only another check holding the folder too long stops this one. A lock file
// that cannot be used (a folder that takes no writing, or something else
// planted under its name) must not lock every later check out: the check
// goes on without it.
std::unique_ptr<platform::FolderLock> Updater::lockCatalogueFolder() const {
    const QString folder = m_options.tableDefinitionsFolder;
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    const std::chrono::seconds wait = m_services.config.catalogueLockWait;
    bool timedOut = false;
    auto lock = platform::FolderLock::acquire(
        folder + kCatalogueLock, wait, [&frontEnd] { frontEnd.idle(); }, &timedOut);
    if (timedOut)
        throw Error(QStringLiteral("Não foi possível reservar a pasta %1 para receber o catálogo "
                                   "de versões: outra verificação de atualizações a está usando "
                                   "há mais de %2.")
                        .arg(QDir::toNativeSeparators(folder), durationText(wait)));
    return lock;
}

// The catalogue archive by FTP, by the accelerator or by HTTP. An archive
// left by an earlier fetch is removed first, so that a failed fetch never
// passes an old catalogue for a new one. A failed fetch ends the check with
// its own cause: there is nothing to unpack.
void Updater::fetchCatalogue() {
    const QString folder = m_options.tableDefinitionsFolder;
    QFile::remove(folder + kCatalogueArchive);
    requireConnection();
    const FetchRoute route = FileFetcher::catalogueRoute(m_options.ftp, acceleratorReady());
    const auto failure = m_fetcher.fetch(
        route, {kCatalogueArchive, folder, catalogueUrl(kCatalogueArchive), currentServer().ftpHost,
                m_options.proxy, m_options.passive, false, Catalogue::kMaxFileSize});
    if (failure)
        throw Error(*failure);
}

// versao.zip yields the catalogue alone, within the catalogue's size limit;
// anything else it carries is left out and named. When no catalogue results
// the check fails, saying why the archive gave none.
void Updater::unpackCatalogue() {
    const QString folder = m_options.tableDefinitionsFolder;
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    QString cause;
    if (QFileInfo::exists(folder + kCatalogueArchive)) {
        ExtractionRules rules;
        rules.wanted = [](const QString& member) {
            return member.compare(QLatin1String(Catalogue::kFileName), Qt::CaseInsensitive) == 0;
        };
        rules.sizeLimit = Catalogue::kMaxFileSize;
        try {
            const QStringList ignored = extractArchive(folder + kCatalogueArchive, folder,
                                                       frontEnd.extractionProgress(), rules);
            if (!ignored.isEmpty())
                frontEnd.SetMensagem(
                    QStringLiteral("O arquivo %1 trouxe, além do catálogo, o que "
                                   "foi deixado de lado: %2")
                        .arg(kCatalogueArchive, ignored.join(QStringLiteral(", "))));
            cause =
                QStringLiteral("o arquivo %1 não contém o catálogo %2.")
                    .arg(kCatalogueArchive, QString::fromLatin1(Catalogue::kFileName).toUpper());
        } catch (const Error& error) {
            cause = error.message();
        }
        frontEnd.resetExtractionProgress();
        frontEnd.idle();
    }
    if (!QFileInfo::exists(catalogueFile()))
        throw Error(QStringLiteral("Não foi possível descompactar o arquivo verificador de "
                                   "versões, contate o suporte!") +
                    (cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause));
}

void Updater::buildModuleList(PreviousCatalogue& previous) {
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    m_rows.clear();
    m_cdsXML = previous.takeIfUnchanged(m_options.tableDefinitionsFolder +
                                            QLatin1String(CatalogueRotation::kOldCatalogue),
                                        catalogueFile());
    std::vector<const CatalogueRecord*> records = loadedCatalogue().checkList(m_options.uf);
    const ExecutablesFolder executables(m_options.executablesFolder);
    std::erase_if(records, [this, &executables](const CatalogueRecord* record) {
        return !mayBeModule(record->arquivo, executables.holdsFolder(record->arquivo.trimmed()));
    });
    frontEnd.setOverallProgress(static_cast<int>(records.size()), 0);
    for (const CatalogueRecord* record : records)
        m_rows.append({false, record->arquivo, record->descricao, {}, {}, {}, {}});
    frontEnd.rowsReset();
}

void Updater::requireCatalogue() const {
    if (QFileInfo::exists(catalogueFile()))
        return;
    m_services.frontEnd.setOverallProgress(0, 0);
    throw Error(QStringLiteral("O Sistema Não Localizou o Arquivo para fazer a Verificação das "
                               "Atualizações"));
}

// Returns the number of marked modules.
int Updater::evaluateModuleList() {
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    frontEnd.setBusy(true);
    frontEnd.idle();
    const int total = static_cast<int>(m_rows.size());
    frontEnd.setOverallProgress(total, 0);
    const auto showStatus = [&frontEnd](const QString& status) {
        frontEnd.setStatus(status);
        frontEnd.idle();
    };
    // Nothing is installed while the list is evaluated.
    const ExecutablesFolder executablesFolder(m_options.executablesFolder);
    ModuleListEvaluation evaluation(m_rows, *m_cdsXML, executablesFolder,
                                    m_services.config.helpFiles);
    int count = 0;
    for (int i = 0; i < total; ++i) {
        frontEnd.idle();
        frontEnd.setOverallProgress(total, i);
        const ModuleListEvaluation::Outcome& outcome =
            evaluation.take(i, [&frontEnd] { frontEnd.idle(); });
        if (outcome.status)
            showStatus(*outcome.status);
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        m_rows[i] = outcome.row;
        if (outcome.marked)
            ++count;
        frontEnd.rowChanged(i);
    }
    // Full while the outcome is shown.
    frontEnd.setOverallProgress(total, total);
    frontEnd.setBusy(false);
    frontEnd.setStatus({});
    frontEnd.idle();
    return count;
}

void Updater::reportCheckResult(int count) {
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    if (count == 0) {
        // A check by hand stays a look at the list.
        if (m_reporter->unattended())
            storeInRepository(&RepositoryStep::fill);
        notifyEnd(QStringLiteral("Nenhuma Atualização no Momento..."), NoticeIcon::Information);
    } else {
        const QString found =
            count == 1
                ? QStringLiteral("Existe 1 Arquivo Disponível para Atualização")
                : QStringLiteral("Existem %1 Arquivos Disponíveis para Atualização").arg(count);
        const QString question =
            found + QStringLiteral("\r\r") +
            (count == 1 ? QStringLiteral("Deseja Efetuar Download do Arquivo Agora?")
                        : QStringLiteral("Deseja Efetuar Download dos Arquivos Agora?"));
        if (m_reporter->goOn(found, question)) {
            frontEnd.setOverallProgress(0, 0);
            downloadAndInstall();
        }
    }
    frontEnd.setBusy(false);
    frontEnd.setOverallProgress(0, 0);
}

void Updater::reportCheckFailure(const QString& message) {
    ++m_failures;
    UpdaterFrontEnd& frontEnd = m_services.frontEnd;
    frontEnd.setBusy(false);
    frontEnd.idle();
    frontEnd.setOverallProgress(0, 0);
    notifyEnd(QStringLiteral(
                  "Ocorreram problemas e a Verificação de Atualização não foi Realizada!\r\n\r\n"
                  "Erro: ") +
                  message,
              NoticeIcon::Error);
}

// The seven values the accelerator takes: address, destination folder, file
// name and the four proxy fields as typed, but for a password handed over
// apart, which is left blank. The local folder keeps its letter case: on
// this system it names another folder otherwise.
QStringList Updater::acceleratorArguments(const QString& remoteName, const QString& destination,
                                          bool passwordApart) const {
    const ProxySettings& proxy = m_options.proxy;
    return {catalogueUrl(remoteName),
            destination,
            remoteName.trimmed().toLower(),
            proxy.user,
            passwordApart ? QString() : proxy.password,
            proxy.server,
            proxy.port};
}

} // namespace core
