#pragma once

namespace core {

// What storing one catalogue file in the repository did with it.
enum class StoreOutcome {
    StoringOff,  // conexaoOK is false
    Closed,      // the repository is not open
    NoFile,      // neither the file nor its archive exists
    SameVersion, // the repository holds this version already
    NoVersion,   // the installed file has no version
    Stored,      // written
    Failed,      // the write failed and was reported
};

// True when the repository lacked this version of the file and storing went
// on: written, failed, or stopped for the installed file's want of a
// version. The run counts these as the files it tried to store.
constexpr bool storeAttempted(StoreOutcome outcome) {
    return outcome == StoreOutcome::NoVersion || outcome == StoreOutcome::Stored ||
           outcome == StoreOutcome::Failed;
}

} // namespace core
