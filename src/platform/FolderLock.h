#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// An exclusive lock that the processes working in one folder take turns on,
// whichever user or workstation runs them: a lock file in the folder, left
// there for the next one (removing it would let two processes lock two
// different files of the same name). The system releases the lock when the
// process ends, however it ends.
class FolderLock {
public:
    virtual ~FolderLock() = default;

    // Waits up to timeout for the lock on lockFile, creating the file when
    // it is missing; whileWaiting runs every few milliseconds meanwhile.
    // nullptr when the file cannot be opened, is not a plain file, or the
    // time ran out (then timedOut, when given, is set).
    static std::unique_ptr<FolderLock> acquire(const QString& lockFile,
                                               std::chrono::milliseconds timeout,
                                               const std::function<void()>& whileWaiting = {},
                                               bool* timedOut = nullptr);
};

} // namespace platform
