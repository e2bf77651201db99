#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace platform {
class LockedFile;
}

namespace core {

// The mark of a storing under way in a repository on this machine: a file
// "TABEXE.gravando.XXXXXX" beside it, locked by the storing's process, that
// names the start of the system the storing began in and whether the
// repository's forced writes were on (and so are switched off, to be
// switched on again). It goes once what was stored is on the disk.
//
// A mark that no process holds was left by a storing that never ended. If
// the system has not restarted since (a killed program), the system holds
// every write and the file is whole; if it has (a power cut), pages written
// without forced writes may never have reached the disk, and the file may
// be damaged.
class StoringMarker {
public:
    static constexpr const char* kNamePrefix = "TABEXE.gravando.";

    ~StoringMarker();
    StoringMarker(const StoringMarker&) = delete;
    StoringMarker& operator=(const StoringMarker&) = delete;

    // A new mark in folder, on the disk when it returns; nullptr when it
    // cannot be made or the system does not name its start.
    static std::unique_ptr<StoringMarker> make(const QString& folder, bool forcedWritesWereOn);
    // The marks in folder that no process holds, each held by the caller
    // now. A mark that cannot be opened is passed over.
    static std::vector<std::unique_ptr<StoringMarker>> left(const QString& folder);

    // Made before the system's last restart. A mark without its start (its
    // storing was ended before it wrote one, and so before it wrote
    // anything) is not.
    bool cutByRestart() const;
    bool forcedWritesWereOn() const { return m_forcedWritesWereOn; }
    // Removes the mark, and its name from the disk.
    void remove();

private:
    StoringMarker(std::unique_ptr<platform::LockedFile> file, QString folder, QString start,
                  bool forcedWritesWereOn);

    std::unique_ptr<platform::LockedFile> m_file;
    QString m_folder;
    QString m_start;
    bool m_forcedWritesWereOn;
};

} // namespace core
