#pragma once

#include "core/publishing/SourceReading.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace core::publishing {

// A private folder (mode 0700) inside the new publication's folder where
// each file to pack takes the name its archive stores it under, for 7z to
// read: a module's file as installed, in lower case. Only this process
// writes there, so 7z finds no link but the ones put there. It must be gone
// before the publication is swapped in (finish); a run that fails removes
// it with its owner, and one that is killed leaves it inside the new
// folder, which the next run removes whole.
class MemberStaging {
public:
    // Throws Error naming the folder when it cannot be created.
    explicit MemberStaging(const QString& publicationFolder);
    ~MemberStaging();
    MemberStaging(const MemberStaging&) = delete;
    MemberStaging& operator=(const MemberStaging&) = delete;

    const QString& folder() const { return m_folder; }

    // Puts the file source has open under name: a hard link to that very
    // file when the file system allows it (never to what its path names
    // since), else a copy with its permissions and last-write time. Returns
    // what was read of source. Throws Error naming the file.
    SourceDigest addFile(const QString& name, OpenFile& source) const;
    // Puts bytes under name, readable by all, written at modified.
    void addBytes(const QString& name, const QByteArray& bytes, const QDateTime& modified) const;
    // Takes name away once packed.
    void remove(const QString& name) const;
    // Removes the folder, every member taken away; throws Error naming it
    // when it cannot, lest it be published.
    void finish();

private:
    QString path(const QString& name) const;
    int create(const QString& name, unsigned permissions) const;
    void finish(int fd, const QString& name, const struct timespec& modified) const;

    QString m_folder;
    bool m_finished = false;
};

} // namespace core::publishing
