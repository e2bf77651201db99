// download_pluguin: the download accelerator that the updater runs with its
// seven values; see core/transfer/AcceleratorCommand.h.
#include "core/transfer/AcceleratorCommand.h"
#include "platform/StopRequests.h"

int main(int argc, char* argv[]) {
    const QStringList values = core::takeAcceleratorArguments(argc, argv);
    const core::AcceleratorEnvironment given = core::AcceleratorEnvironment::take();
    QTextStream errors(stderr);
    // The updater asks a run that takes too long to end, and a run it
    // started ends with it: the file half fetched waits in its part.
    platform::catchStopRequests();
    platform::stopWithParent(given.parent);
    return core::runAccelerator(values, given, errors, platform::stopRequested);
}
