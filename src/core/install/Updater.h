#pragma once

#include "core/discovery/ModuleRow.h"
#include "core/install/UpdateOptions.h"
#include "core/install/UpdateRun.h"
#include "core/install/UpdateWork.h"
#include "core/support/Notifier.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace core {

class RepositoryStep;

// The update check and the download-and-install run: the program's main job.
// The window, the command-line tool and the scheduler drive the same object;
// it holds the module list as data and reports through the reporter each
// piece of work chooses once: interactive (message boxes) or unattended
// (history and balloon), both presented by the front end. Each piece of
// work goes through phases, each an object of its own made for it: the
// updater's own files (OwnFilesProvisioning), the check (UpdateCheck), the
// run (UpdateRun, which takes modules from RepositoryModuleSource and
// InternetModuleSource) and the repository step (RepositoryStep).
class Updater {
public:
    using Services = UpdateServices;
    using ModuleBytes = core::ModuleBytes;

    explicit Updater(Services services);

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
    // The module archives the last run took from each source.
    ModuleBytes moduleBytes() const { return m_moduleBytes; }

    // The current download server of the selector (item 0 the primary).
    const DownloadServerAddress& currentServer() const;
    // True when the network reaches the current download server.
    bool InternetConectada() const;

private:
    // The phases of a piece of work, each adding the failures it reported.
    std::optional<int> check(UpdateWork& work);
    void run(UpdateWork& work);
    void storeInRepository(UpdateWork& work, void (RepositoryStep::*step)());

    void reportCheckResult(UpdateWork& work, int marked);
    void reportFailure(UpdateWork& work, const QString& text, const QString& message);

    Services m_services;
    UpdateOptions m_options;
    QList<ModuleRow> m_rows;
    int m_failures = 0;
    ModuleBytes m_moduleBytes;
};

} // namespace core
