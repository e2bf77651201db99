#pragma once

#include "core/discovery/Catalogue.h"
#include "core/install/ProcessControl.h"
#include "core/install/RunReporter.h"
#include "core/install/SignedPublication.h"
#include "core/install/UpdateOptions.h"
#include "core/settings/UpdaterConfig.h"
#include "core/transfer/FileFetcher.h"

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace platform {
class Environment;
class FolderLock;
class Network;
} // namespace platform

namespace core {

class Clock;
class Tdm;
class UpdaterFrontEnd;

// What the update is given for its whole life by whoever drives it.
struct UpdateServices {
    const platform::Environment& environment;
    const UpdaterConfig& config;
    const platform::Network& network;
    Tdm& repository;
    UpdaterFrontEnd& frontEnd;
    TransferView& transfers;
    // The time the history's lines give.
    const Clock& clock;
};

// The download server the options choose (item 0 the primary), whether the
// network reaches it, and the address of a file it publishes.
const DownloadServerAddress& chosenServer(const UpdateOptions& options,
                                          const UpdaterConfig& config);
bool serverReachable(const UpdateOptions& options, const UpdaterConfig& config,
                     const platform::Network& network);

// One check or run, begun by one of the update's public calls: what each of
// its phases uses and none owns. The work chooses its reporter once
// (interactive or unattended), fetches through one fetcher, and reads the
// table-definitions folder's catalogue at most once unless told to forget
// it.
class UpdateWork {
public:
    UpdateWork(const UpdateServices& services, const UpdateOptions& options, bool Automatico);
    ~UpdateWork();
    UpdateWork(const UpdateWork&) = delete;
    UpdateWork& operator=(const UpdateWork&) = delete;

    const UpdateServices& services() const { return m_services; }
    const UpdateOptions& options() const { return m_options; }
    const UpdaterConfig& config() const { return m_services.config; }
    UpdaterFrontEnd& frontEnd() const { return m_services.frontEnd; }
    RunReporter& reporter() const { return *m_reporter; }
    FileFetcher& fetcher() { return m_fetcher; }

    // A step of the work, as its reporter tells steps.
    void report(const QString& text) const { m_reporter->step(text); }
    QString dateTimeNow() const;

    // The download server.
    const DownloadServerAddress& server() const;
    QString publishedFileUrl(const QString& fileName) const;
    // Throws Error when the network does not reach the server.
    void requireConnection() const;
    // The accelerator goes only where it is ticked and in place.
    bool acceleratorReady() const;
    QString acceleratorPath() const;

    // With the superuser's rights the work uses nothing that another user
    // may change. Throws Error naming what it refused.
    void requireTrustedFiles() const;
    // Workstations that share the table-definitions folder take turns with
    // the catalogue. Nothing when the lock cannot be used; throws Error when
    // another check holds it too long.
    std::unique_ptr<platform::FolderLock> lockCatalogueFolder() const;
    // How an awaited program is started, and how long it may take.
    ProgramStartRules startRules(bool wait) const;

    // The catalogue of the table-definitions folder.
    QString catalogueFile() const;
    // Read when the work has not read it yet. Throws Error when it is
    // missing or unreadable.
    const Catalogue& catalogue();
    // The catalogue as the work read it, if it did.
    const Catalogue* catalogueRead() const { return m_catalogue ? &*m_catalogue : nullptr; }
    // Whether the work read a catalogue or the folder holds one.
    bool catalogueThere() const;
    // The catalogue read, for a step that takes it or puts one in its place.
    std::optional<Catalogue>& catalogueSlot() { return m_catalogue; }
    // Read again at the next use: another check may have replaced it.
    void forgetCatalogue() { m_catalogue.reset(); }

    // The signed publication the work accepted, if it did.
    const SignedPublication* publication() const {
        return m_publication ? &*m_publication : nullptr;
    }
    void usePublication(SignedPublication publication) { m_publication = std::move(publication); }
    // What the file fetched as name must be: nothing when the installation
    // trusts no key. Throws Error when the accepted publication does not
    // list the file, or when none was accepted.
    std::optional<ExpectedContent> expectedContent(const QString& name) const;

    // Whether a catalogue row names a module, and not a file or folder of
    // the installation itself (namesFolder: an existing folder of the
    // executables); a row refused is said once in the work's history.
    bool mayBeModule(const QString& arquivo, bool namesFolder);
    // The same, as the executables folder stands now.
    bool mayBeModule(const QString& arquivo);
    // The updater's own files that the catalogue lists.
    static bool isFixedName(const QString& caption);

private:
    const UpdateServices& m_services;
    const UpdateOptions& m_options;
    std::unique_ptr<RunReporter> m_reporter;
    FileFetcher m_fetcher;
    std::optional<Catalogue> m_catalogue;
    std::optional<SignedPublication> m_publication;
    // The catalogue's rows left out as not modules, already said.
    QSet<QString> m_refusedRows;
};

// The failures one phase of the work reported, each told through the work's
// reporter: a phase that counts none went through.
class PhaseFailures {
public:
    explicit PhaseFailures(const UpdateWork& work)
        : m_reporter(work.reporter()) {}

    void report(const QString& text);
    void add(int count) { m_count += count; }
    int count() const { return m_count; }

private:
    RunReporter& m_reporter;
    int m_count = 0;
};

} // namespace core
