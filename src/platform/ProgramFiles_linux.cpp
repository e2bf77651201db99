/*
 * Maps Windows program names to native file names and decides how a family program starts. A file
 * whose first two bytes are "MZ" runs through a runner found with QStandardPaths::findExecutable,
 * with the program's path placed before its own arguments; any other file launches unchanged.
 */
#include "platform/ProgramFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {
QString ownProgramFile(const QString& windowsName) {
    static const QString extension = QStringLiteral(".exe");
    // Compares without case, so "SETUP.EXE" gives "SETUP".
    if (windowsName.endsWith(extension, Qt::CaseInsensitive))
        return windowsName.chopped(extension.size());
    return windowsName;
}

std::optional<ProcessLaunch> familyProgramLaunch(const ProcessLaunch& launch,
                                                 const QString& runner) {
    if (!isWindowsProgram(launch.program))
        return launch;
    const QString runnerPath =
        runner.trimmed().isEmpty() ? QString() : QStandardPaths::findExecutable(runner.trimmed());
    if (runnerPath.isEmpty())
        return std::nullopt;
    ProcessLaunch throughRunner = launch;
    throughRunner.program = runnerPath;
    throughRunner.arguments.prepend(launch.program);
    // Replaces any working folder the caller gave with the Windows program's own folder.
    throughRunner.workingFolder = QFileInfo(launch.program).absolutePath();
    return throughRunner;
}

bool isWindowsProgram(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == "MZ";
}

} // namespace platform
