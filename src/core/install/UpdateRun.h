#pragma once

#include "core/discovery/ModuleRow.h"
#include "core/install/InternetModuleSource.h"
#include "core/install/RepositoryModuleSource.h"
#include "core/install/RunPrograms.h"
#include "core/install/UpdateWork.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

namespace core {

class RunJournal;

// The bytes of module archives a run took from the download server (what
// came over the link, also for transfers that failed: a transfer that
// resumed counts what it fetched, one that threw its part away what it
// fetched again) and from the update repository.
struct ModuleBytes {
    qint64 internet = 0;
    qint64 repository = 0;
};

// The download-and-install run over the ticked rows of the module list:
// each module moved aside, obtained from the repository or the download
// server, unpacked; then the installers, the clean-up that drops or puts
// back each "_old" copy, the server module's restart, and the list shown
// as the files now stand.
class UpdateRun {
public:
    UpdateRun(UpdateWork& work, QList<ModuleRow>& rows);
    ~UpdateRun();

    // Throws Error when no module is ticked.
    void selectModules();
    // Everything after the updater's own files are in place. Throws what
    // stopped the run, once every module moved aside is back.
    void perform();

    int failures() const { return m_failures.count() + m_programs.failures(); }
    ModuleBytes moduleBytes() const { return {m_internet.bytes(), m_repository.bytes()}; }

private:
    void steps();
    bool isRunModule(const ModuleRow& row);
    void guardConnectedUsers() const;
    void removeStaleParts();
    void obtainByAccelerator();
    void obtainOneByOne();
    bool moveAside(const QString& caption);
    QString prepareFetch(const QString& caption) const;
    void afterFetch(const QString& caption, const QString& remote, bool failureReported);
    void cleanUp();
    void restartServer();
    void reevaluateRows();

    UpdateWork& m_work;
    QList<ModuleRow>& m_rows;
    PhaseFailures m_failures;
    RepositoryModuleSource m_repository;
    InternetModuleSource m_internet;
    RunPrograms m_programs;
    bool m_serverModule = false;
    std::unique_ptr<RunJournal> m_journal;
    // The installed name of each module moved aside, by its row's name.
    QHash<QString, QString> m_movedNames;
    // Modules left as they were because their installed file could not be
    // moved aside, by their row's name.
    QSet<QString> m_skipped;
};

} // namespace core
