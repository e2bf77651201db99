#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <mutex>
#include <optional>

namespace core {

// The executables folder as the update check looks modules up in it. The
// installations' file systems ignore letter case, so a module whose exact
// name is not there is looked for among the folder's names, which are listed
// once, at the first such look-up, and kept: a check of thousands of modules
// costs one listing, not one per module. Keep an object no longer than the
// folder stays as it was listed. Look-ups may come from several threads.
class ExecutablesFolder {
public:
    // path ends with a separator.
    explicit ExecutablesFolder(QString path);

    const QString& path() const { return m_path; }

    // The installed file of module fileName: the folder followed by the name,
    // surrounding blanks of the whole path removed, the name matched without
    // regard to letter case. nullopt when no file is there. Throws Error when
    // the name would lead out of the folder.
    std::optional<QString> modulePath(const QString& fileName) const;

    // Whether the folder holds a sub-folder of exactly that name. The
    // sub-folders are listed once, at the first such question: a catalogue
    // of thousands of rows costs one listing, not one look per row.
    bool holdsFolder(const QString& name) const;

private:
    QString nameIgnoringCase(const QString& folder, const QString& name) const;

    QString m_path;
    // Each case-folded name of the folder and the first file of that name;
    // the check looks modules up from several threads.
    mutable std::mutex m_namesMutex;
    mutable std::optional<QHash<QString, QString>> m_names;
    mutable std::optional<QSet<QString>> m_folders;
};

} // namespace core
