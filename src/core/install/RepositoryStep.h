#pragma once

#include "core/install/UpdateWork.h"

#include <QString>
#include <vector>

namespace core {

class Catalogue;
struct CatalogueRecord;

// The repository step of an update: the catalogue's files, as installed
// here, go into the update repository for the installation's other
// workstations: the updater's own files and the modules, from the
// catalogue the work read. Made for one step, it reports through the work's
// reporter and counts its own failures.
class RepositoryStep {
public:
    explicit RepositoryStep(UpdateWork& work);

    // The run's step: every file the catalogue publishes.
    void storeAll();
    // With every module current an unattended check has nothing to install,
    // and so nothing to store; but a repository made or emptied since the
    // last publication would leave the other workstations without the files
    // until the next one: what it lacks is stored from the installed files.
    void fill();

    int failures() const { return m_failures.count(); }

private:
    bool open();
    std::vector<const CatalogueRecord*> records(const Catalogue& catalogue, bool onlyLacking);
    int store(const std::vector<const CatalogueRecord*>& records);
    void storePublication();

    UpdateWork& m_work;
    PhaseFailures m_failures;
};

} // namespace core
