#pragma once

#include "platform/Processes.h"

#include <QString>

namespace platform {

// The program that runs batch files. Windows has cmd.exe; on Linux it is
// velt-cmd, a program of ours in the program folder that knows just the lines
// the updater writes (see BatchInterpreter).
#ifdef Q_OS_WIN
inline constexpr const char* kCommandInterpreterProgram = "cmd.exe";
#else
inline constexpr const char* kCommandInterpreterProgram = "velt-cmd";
#endif

// How the interpreter of the program folder runs batchFile ("/c" and the file
// as one argument, whatever blanks its path holds), hidden. What goes wrong
// in a batch is said on the errors, by NET and by the programs it runs: the
// capture takes them among the output, as the console shows them.
ProcessLaunch batchFileLaunch(const QString& batchFile, const QString& programFolder);

// The path as batch files name it (CaminhoCurto): on Windows its short form,
// free of blanks. Linux has no short names, so it is the path as it is; the
// batch files quote it where blanks matter.
QString shortPathName(const QString& path);

} // namespace platform
