#pragma once

#include "platform/Processes.h"

#include <QString>
#include <optional>

namespace platform {

// The file name of one of our own programs, given the family's Windows name:
// on Linux our programs carry no ".exe" ("download.exe" is "download").
QString ownProgramFile(const QString& windowsName);

// The family's programs (the accelerator, the installers, the server module)
// are Windows programs, but a native program may stand in for one. A native
// program (an ELF image or a script with "#!") starts directly; a Windows
// program (an "MZ" image) starts through the runner, a program that runs
// Windows programs here. nullopt when the file is a Windows program and no
// runner was given or it cannot be found.
std::optional<ProcessLaunch> familyProgramLaunch(const ProcessLaunch& launch,
                                                 const QString& runner);

// Whether the file is a Windows program, which starts through the runner.
bool isWindowsProgram(const QString& path);

} // namespace platform
