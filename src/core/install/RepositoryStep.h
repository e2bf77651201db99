#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace core {

class Catalogue;
struct CatalogueRecord;
class RunReporter;
class Tdm;
class UpdaterFrontEnd;

// The repository step of an update: the catalogue's files, as installed
// here, go into the update repository for the installation's other
// workstations. Made for one step, it reports through the work's reporter
// and counts its own failures.
class RepositoryStep {
public:
    struct Work {
        Tdm& repository;
        UpdaterFrontEnd& frontEnd;
        RunReporter& reporter;
        QString executablesFolder;
        // Whether the work read a catalogue or the folder still holds one,
        // and that catalogue (loaded when the work has not loaded it yet;
        // throws Error when it cannot be read).
        std::function<bool()> catalogueThere;
        std::function<const Catalogue&()> catalogue;
        // Whether the repository may take a catalogue row's file: the
        // updater's own files and the modules.
        std::function<bool(const QString& arquivo)> storable;
    };

    explicit RepositoryStep(Work work);

    // The run's step: every file the catalogue publishes.
    void storeAll();
    // With every module current an unattended check has nothing to install,
    // and so nothing to store; but a repository made or emptied since the
    // last publication would leave the other workstations without the files
    // until the next one: what it lacks is stored from the installed files.
    void fill();

    int failures() const { return m_failures; }

private:
    bool open();
    std::vector<const CatalogueRecord*> records(const Catalogue& catalogue, bool onlyLacking);
    int store(const std::vector<const CatalogueRecord*>& records);
    void fail(const QString& text);

    Work m_work;
    int m_failures = 0;
};

} // namespace core
