#pragma once

#include "core/archive/ReplacementFile.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace core {

// Replaces a group of files all together or not at all, as a module archive
// is installed. Each new file is first written in full beside its target;
// commit() then renames them all in, keeping the old files aside until every
// one is in and putting them back if a rename fails. Destroyed before commit,
// it removes the new files and the folders it created, so the targets stay
// as they were.
class ReplacementSet {
public:
    ReplacementSet() = default;
    ~ReplacementSet();
    ReplacementSet(const ReplacementSet&) = delete;
    ReplacementSet& operator=(const ReplacementSet&) = delete;

    // Creates folder and its missing parents. Throws Error.
    void makeFolder(const QString& folder);
    // A new file for target, kept by the set until the end. Throws Error.
    ReplacementFile& newFile(const QString& target);
    // The new files made so far, in the order they were made.
    const std::vector<std::unique_ptr<ReplacementFile>>& files() const { return m_files; }
    // Renames every finished new file over its target, in the order they
    // were made. Throws Error after putting back the files already replaced.
    void commit();

private:
    std::vector<std::unique_ptr<ReplacementFile>> m_files;
    QStringList m_createdFolders;
};

} // namespace core
