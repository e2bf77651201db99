#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace core {

class StoringMarker;
class Tdm;

// A batch of files stored in the repository (the run's repository step,
// "repositorio guardar"). The repository is a cache of files the download
// server keeps, so a repository on this machine need not wait for the disk
// at every page: while the batch is stored its forced writes are off, and
// the whole file is put on the disk once, at the end, before they are
// switched on again. Meanwhile a mark beside the file (StoringMarker) says
// that the file on the disk may not be whole, so that a storing cut short
// by a power cut is found and the repository made anew, never used as it
// was left. A repository on a server keeps the write mode its server gives
// it.
class StoringSession {
public:
    // Begins the batch on the repository, open for storing. Where the mark
    // cannot be made or the forced writes switched, the batch is stored as
    // the repository is.
    explicit StoringSession(Tdm& repository);
    // Ends the batch as finish() does, if it was not ended.
    ~StoringSession();
    StoringSession(const StoringSession&) = delete;
    StoringSession& operator=(const StoringSession&) = delete;

    // Puts what was stored on the disk, with the forced writes on again; the
    // connection, opened without them, opens again with them.
    void finish();

    // Before the repository is opened for storing: what earlier storings
    // left is dealt with. One that a restart of the system cut short may
    // have left the file damaged: it is set aside as "TABEXE.FDB.danificado"
    // (replacing an earlier one) for the repository to be made anew, and
    // the text returned says so. One that ended with its program, in this
    // start of the system, left a whole file: it is put on the disk with its
    // forced writes on again.
    static std::optional<QString> recoverInterrupted(Tdm& repository);
    // True when a storing that a restart of the system cut short left the
    // repository on this machine as it is now: no file is taken from it
    // until the next storing makes it anew.
    static bool cutByRestart(Tdm& repository);

    static constexpr const char* kSetAsideSuffix = ".danificado";

private:
    Tdm& m_repository;
    QString m_database;
    std::unique_ptr<StoringMarker> m_marker;
};

} // namespace core
