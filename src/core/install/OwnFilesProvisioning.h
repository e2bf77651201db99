#pragma once

#include "core/install/UpdateWork.h"

#include <QString>
#include <optional>

namespace core {

// The updater's own files, fetched beside the program when missing or older
// than the catalogue publishes: the two archive library files, which the
// check and the run provision, and the download accelerator, which the run
// provisions when it is ticked.
class OwnFilesProvisioning {
public:
    explicit OwnFilesProvisioning(UpdateWork& work)
        : m_work(work)
        , m_failures(work) {}

    // The libraries, against the catalogue the work reads anew. Throws Error.
    void provisionLibraries();
    // Throws Error.
    void provisionAccelerator();

    int failures() const { return m_failures.count(); }

private:
    void provisionLibrary(const QString& library);
    bool libraryNeeded(const QString& library, const QString& path);
    bool needsFile(const QString& arquivo, const QString& path, bool requireCatalogue);
    void fetchFile(const QString& remoteName, const QString& localPath);
    std::optional<QString> fetchChecked(const QString& remoteName, const QString& localPath);

    UpdateWork& m_work;
    PhaseFailures m_failures;
};

} // namespace core
