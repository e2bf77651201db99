#pragma once

#include "core/archive/ArchiveExtraction.h"
#include "core/discovery/Catalogue.h"
#include "core/discovery/ModuleRow.h"
#include "core/install/ProcessControl.h"
#include "core/install/RunReporter.h"
#include "core/install/UpdateOptions.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Notifier.h"
#include "core/transfer/FileFetcher.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {
class Environment;
class FolderLock;
class Network;
} // namespace platform

namespace core {

class Clock;
class PreviousCatalogue;
class RepositoryStep;
class Tdm;
class UpdaterFrontEnd;

// The update check and the download-and-install run: the program's main job.
// The window, the command-line tool and the scheduler drive the same object;
// it holds the module list as data and reports through the reporter each
// piece of work chooses once: interactive (message boxes) or unattended
// (history and balloon), both presented by the front end.
class Updater {
public:
    struct Services {
        const platform::Environment& environment;
        const UpdaterConfig& config;
        const platform::Network& network;
        Tdm& repository;
        UpdaterFrontEnd& frontEnd;
        TransferView& transfers;
        // The time the history's lines give.
        const Clock& clock;
    };

    explicit Updater(Services services);
    ~Updater();

    // The module list "lista": its rows and ticks survive a check until the
    // next one; the user may tick and untick rows in between.
    QList<ModuleRow>& rows() { return m_rows; }
    const QList<ModuleRow>& rows() const { return m_rows; }

    // The choices of the next check or run (the window's controls).
    void setOptions(const UpdateOptions& options) { m_options = options; }
    const UpdateOptions& options() const { return m_options; }

    // The update check; with marked modules it goes on into the run, at once
    // when unattended or when the user agrees.
    void VerificaAtualizacao(bool Automatico);
    // The download-and-install run over the ticked rows.
    void EfetuaDownloads(bool Automatico);
    // Makes sure the archive library files beside the program are present
    // and current. Throws Error.
    void VerificaPlugins();

    // Puts back the modules of a run that never finished in the executables
    // folder, and says so in the history. Returns the modules put back.
    QStringList recoverInterruptedRun();

    // Whether the last check or run went through without anything reported
    // as an error: every marked module installed, no transfer, unpacking or
    // installer failure.
    bool lastWorkSucceeded() const { return m_failures == 0; }

    // The bytes of module archives the last run took from the download
    // server (what came over the link, also for transfers that failed: a
    // transfer that resumed counts what it fetched, one that threw its part
    // away what it fetched again) and from the update repository.
    struct ModuleBytes {
        qint64 internet = 0;
        qint64 repository = 0;
    };
    ModuleBytes moduleBytes() const { return {m_bytesFromInternet, m_bytesFromRepository}; }

    // The current download server of the selector (item 0 the primary).
    const DownloadServerAddress& currentServer() const;
    // True when the network reaches the current download server.
    bool InternetConectada() const;

private:
    struct RunState;

    // The check.
    std::unique_ptr<platform::FolderLock> lockCatalogueFolder() const;
    void fetchCatalogue();
    void unpackCatalogue();
    void buildModuleList(PreviousCatalogue& previous);
    void requireCatalogue() const;
    int evaluateModuleList();
    void reportCheckResult(int count);
    void reportCheckFailure(const QString& message);

    // The updater's own files.
    void provisionLibrary(const QString& library);
    bool libraryNeeded(const QString& library, const QString& path);
    void provisionAccelerator();
    bool needsUpdaterFile(const QString& arquivo, const QString& path, bool requireCatalogue);
    void fetchUpdaterFile(const QString& remoteName, const QString& localPath);
    void fetchAccelerator();
    std::optional<QString> runAccelerator(const FileRequest& request, bool hidden,
                                          qint64& received);

    // The run.
    void downloadAndInstall();
    void runSteps(RunState& state);
    void scanSelection(RunState& state) const;
    bool isRunModule(const ModuleRow& row);
    ExtractionRules moduleArchiveRules(const QString& caption);
    qint64 moduleSizeLimit(const QString& caption);
    void guardConnectedUsers() const;
    void fetchByAccelerator(RunState& state);
    void fetchByWindows(RunState& state);
    bool moveAside(RunState& state, const QString& caption);
    QString prepareFetch(const QString& caption) const;
    FileRequest moduleRequest(const QString& caption, const QString& remote);
    std::optional<QString> fetchModuleArchive(FetchRoute route, const QString& caption,
                                              const QString& remote);
    void removeStaleParts();
    void afterFetch(RunState& state, const QString& caption, const QString& remote,
                    bool failureReported);
    void markInstaller(RunState& state, const QString& name) const;
    void runInstallers(const RunState& state);
    void runInstaller(const QString& installer, const QStringList& parameters);
    void cleanUp(RunState& state);
    void restartServer(const RunState& state);
    void reevaluateRunRows();

    // The repository as the first source of a module.
    bool repositorySourceOpen();
    bool repositoryTrusted();
    bool repositoryCutShort();
    bool takeFromRepository(RunState& state, const QString& caption, const QString& remote);
    std::optional<qint64> copyStoredArchive(const CatalogueRecord& record, const QString& remote,
                                            const std::function<void(qint64 size)>& sizeChecked);
    bool checkCopyLength(qint64 size, const QString& remote) const;
    void forgetStoredArchive(const CatalogueRecord& record, const QString& remote);
    static ExtractionRules repositoryCopyRules(ExtractionRules rules, const QString& caption,
                                               const CatalogueRecord& record,
                                               bool checkPublishedSize);

    // The repository step, also taken by a check with nothing to update.
    void storeInRepository(void (RepositoryStep::*step)());
    void reportRunFailure(const QString& message);

    // Shared.
    void report(const QString& text);
    void reportFailure(const QString& text);
    void notifyEnd(const QString& text, NoticeIcon icon);
    void requireTrustedFiles() const;
    void requireConnection() const;
    bool startProgram(const QString& program, const QStringList& arguments, bool hidden, bool wait);
    ProgramStartRules startRules(bool wait) const;
    void startOrReport(const QString& program, const QStringList& parameters, bool wait);
    bool acceleratorReady() const;
    QString acceleratorPath() const;
    QStringList acceleratorArguments(const QString& remoteName, const QString& destination,
                                     bool passwordApart) const;
    QString catalogueUrl(const QString& fileName) const;
    QString catalogueFile() const;
    bool mayBeModule(const QString& arquivo, bool namesFolder);
    bool mayBeModule(const QString& arquivo);
    const Catalogue& loadedCatalogue();
    QString dateTimeNow() const;
    static bool isFixedName(const QString& caption);

    // The reporter of the work begun by the public call, for its length.
    class WorkScope {
    public:
        WorkScope(Updater& updater, bool Automatico);
        ~WorkScope();
        WorkScope(const WorkScope&) = delete;
        WorkScope& operator=(const WorkScope&) = delete;

    private:
        Updater& m_updater;
    };

    Services m_services;
    FileFetcher m_fetcher;
    InteractiveReporter m_interactive;
    UnattendedReporter m_unattended;
    RunReporter* m_reporter = &m_interactive;
    UpdateOptions m_options;
    QList<ModuleRow> m_rows;
    // The catalogue dataset as the check and the plug-in checks last loaded it.
    std::optional<Catalogue> m_cdsXML;
    int m_failures = 0;
    enum class RepositorySource { Unasked, Open, Unavailable };
    RepositorySource m_repositorySource = RepositorySource::Unasked;
    qint64 m_bytesFromInternet = 0;
    qint64 m_bytesFromRepository = 0;
    // The catalogue's rows left out as not modules, already said this work.
    QSet<QString> m_refusedRows;
};

} // namespace core
