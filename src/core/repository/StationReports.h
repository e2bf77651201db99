#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace core {

class FirebirdAttachment;

// What a workstation did when it reported.
enum class StationActivity { Check, Run };
// How it ended: nothing to update, updated, or failed (with the first
// error's text).
enum class StationOutcome { UpToDate, Updated, Failed };
// Where the catalogue it used came from.
enum class CatalogueSource { Server, Repository };

// One module of the workstation's list, as it found it.
struct StationModule {
    QString name;
    QString installed; // the installed version, or its date when it has none
    bool outOfDate = false;
};

// What one check or one run of a workstation writes to the repository.
struct StationReport {
    QString host;          // the machine's host name
    QString programFolder; // the program folder it runs from
    QString user;
    QDateTime time;
    StationActivity activity = StationActivity::Check;
    StationOutcome outcome = StationOutcome::UpToDate;
    QString firstError; // with StationOutcome::Failed
    CatalogueSource catalogueSource = CatalogueSource::Server;
    QDateTime catalogueUpload;
    std::vector<StationModule> modules;
};

// The last check or the last run of a workstation.
struct StationEvent {
    QDateTime time;
    StationOutcome outcome = StationOutcome::UpToDate;
    QString firstError;
};

// A workstation as the repository knows it: its last check and its last run
// kept apart, the rest from its latest report.
struct StationState {
    QString host;
    QString programFolder;
    QString user;
    QDateTime lastReport;
    std::optional<StationEvent> lastCheck;
    std::optional<StationEvent> lastRun;
    CatalogueSource catalogueSource = CatalogueSource::Server;
    QDateTime catalogueUpload;
    int modulesOutOfDate = 0;
};

// One workstation's copy of one module.
struct StationModuleVersion {
    QString host;
    QString programFolder;
    QString installed;
    bool outOfDate = false;
};

// The workstations' state in the repository: table ESTACAO, one row per
// workstation (host name and program folder), and ESTACAO_MODULO, one row
// per module of its latest report. Repositories made before these tables
// get them on the first write; reading one without them finds no
// workstation.
class StationReports {
public:
    explicit StationReports(FirebirdAttachment& connection)
        : m_connection(connection) {}

    // Writes the report in one transaction, in place of the workstation's
    // previous modules and of its previous check or run (the other is
    // kept). Touches no other table. Throws Error with the Portuguese text
    // of why it was not written.
    void write(const StationReport& report);
    // Every workstation, by host name and folder. Throws DatabaseError.
    std::vector<StationState> list();
    // Each workstation's copy of the module (letter case aside), by host
    // name and folder. Throws DatabaseError.
    std::vector<StationModuleVersion> moduleVersions(const QString& name);

    // Portuguese words for the outcome and the source ("em dia",
    // "atualizada", "falhou"; "servidor", "repositório").
    static QString outcomeText(StationOutcome outcome);
    static QString sourceText(CatalogueSource source);

private:
    bool tablesExist();
    // The engine's last refusal; empty when both were made.
    QString createTables();

    FirebirdAttachment& m_connection;
};

} // namespace core
