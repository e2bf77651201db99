/*
 * Builds the hidden velt-cmd launch for a batch file, run in the batch file's own folder with
 * errors joined to the output, and returns paths unchanged.
 */
#include "platform/CommandInterpreter.h"
#include "platform/Environment.h"

#include <QFileInfo>

namespace platform {

ProcessLaunch batchFileLaunch(const QString& batchFile, const QString& programFolder) {
    ProcessLaunch launch;
    launch.program =
        withTrailingSeparator(programFolder) + QLatin1String(kCommandInterpreterProgram);
    launch.arguments = {QStringLiteral("/c"), batchFile};
    launch.workingFolder = QFileInfo(batchFile).absolutePath();
    launch.hidden = true;
    launch.errorsInOutput = true;
    return launch;
}

QString shortPathName(const QString& path) {
    return path;
}

} // namespace platform
