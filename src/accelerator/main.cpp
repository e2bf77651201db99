// download_pluguin: the download accelerator that the updater runs with its
// seven values; see core/transfer/AcceleratorCommand.h.
#include "core/transfer/AcceleratorCommand.h"

int main(int argc, char* argv[]) {
    const QStringList values = core::takeAcceleratorArguments(argc, argv);
    QTextStream errors(stderr);
    return core::runAccelerator(values, errors);
}
