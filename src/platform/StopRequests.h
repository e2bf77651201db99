#pragma once

#include <QtGlobal>

namespace platform {

// Turns the system's requests to end the program (SIGTERM, SIGINT, SIGHUP)
// into a flag that the program reads when it suits it, so that it can end in
// order and remove what it left half done. A second request ends it at once,
// the system's way. For a program without an event loop; a window program
// has its own way.
void catchStopRequests();

// From now on, the end of the process parent counts as a request too: once
// it is no longer this program's parent (it ended, or never was), the program
// ends with it instead of going on alone.
void stopWithParent(qint64 parent);

// True once a request has arrived.
bool stopRequested();

} // namespace platform
