// download_pluguin: the download accelerator that the updater runs with its
// seven values; see core/transfer/AcceleratorCommand.h.
#include "core/transfer/AcceleratorCommand.h"
#include "platform/StopRequests.h"

int main(int argc, char* argv[]) {
    const QStringList values = core::takeAcceleratorArguments(argc, argv);
    QTextStream errors(stderr);
    // The updater asks a run that takes too long to end: the file half
    // fetched goes with it.
    platform::catchStopRequests();
    return core::runAccelerator(values, errors, platform::stopRequested);
}
