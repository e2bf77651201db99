#pragma once

#include <QString>

namespace core::publishing {

// The server's folder a publication replaces as a whole. The new one is
// written into a sibling folder (".velt8zip.nova-XXXXXX") and swapped in by
// two renames: the current folder steps aside as ".velt8zip.antiga", the
// new one takes its name, the old one is removed. A client sees the old
// publication or the new one, never a mix. A run that is killed leaves the
// old publication whole: the next one puts it back if it stands aside, and
// removes what the killed run wrote. Runs on one folder take turns through
// a lock beside it. The folder is never a link, nor written through one.
class PublicationFolder {
public:
    // Takes the lock, finishes what a killed run left and creates the new
    // folder. Throws Error naming the folder: its parent is missing, it is
    // a link or not a folder, another publication is running, a file
    // cannot be created.
    explicit PublicationFolder(const QString& destination);
    ~PublicationFolder();
    PublicationFolder(const PublicationFolder&) = delete;
    PublicationFolder& operator=(const PublicationFolder&) = delete;

    const QString& destination() const { return m_destination; }
    // Where the new publication is written until commit.
    const QString& staging() const { return m_staging; }
    // Whether a publication is there to be replaced.
    bool hasCurrent() const;

    // Swaps the new publication in; throws Error when it cannot, the old
    // publication then staying in place.
    void commit();

private:
    QString sibling(const QString& suffix) const;
    void recoverAndClean();

    QString m_destination;
    QString m_staging;
    int m_lock = -1;
    bool m_committed = false;
};

} // namespace core::publishing
