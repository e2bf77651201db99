#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

// A file held under an exclusive lock for as long as the object lives; the
// system releases the lock when the process ends, however it ends.
class LockedFile {
public:
    virtual ~LockedFile() = default;

    // Opens path (creating it when create is true, readable by its owner
    // only) and locks it without waiting. nullptr when the file is missing
    // and not created, cannot be opened, or another process holds the lock.
    // A file of another user that this one may only read is opened for
    // reading, and so locked all the same.
    static std::unique_ptr<LockedFile> tryLock(const QString& path, bool create);
    // Makes path, which must not exist (nor a link in its place), readable
    // by all and writable by its owner whatever the umask, and locks it.
    // nullptr when it cannot be made or another process locked it first.
    static std::unique_ptr<LockedFile> createNew(const QString& path);

    // Appends bytes and forces them to the disk. False on failure (always,
    // for a file opened for reading).
    virtual bool append(const QByteArray& bytes) = 0;
    virtual QByteArray readAll() = 0;
    // The first limit bytes at most: a file another user may have made is
    // never read whole.
    virtual QByteArray readStart(qint64 limit) = 0;
    // Removes the file's name while the lock is still held.
    virtual void remove() = 0;
};

} // namespace platform
