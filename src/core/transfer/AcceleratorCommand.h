#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace core {

// Exit codes of the download accelerator; the updater relies only on the
// file, the codes are for people and scripts.
enum AcceleratorExit : int {
    kFileArrived = 0,
    kFileNotArrived = 1,
    kUnusableCommandLine = 2,
};

// The values after the program's name. The fifth, the proxy password, is
// then blanked in argv's own memory, which is what the process list shows.
QStringList takeAcceleratorArguments(int argc, char** argv);

// The download accelerator: its seven values are the file's URL (http or
// https), the destination folder, the file's plain name, the proxy user,
// password, server and port; a blank server means a direct connection.
// Fetches the file into the folder (RangedDownload) and returns the exit
// code; a failure is told as one line on errors, without the password.
// stopRequested, asked as the file arrives, ends the download as a failure;
// as after any failure, what arrived waits in the target's resumable part
// for the next run.
int runAccelerator(const QStringList& values, QTextStream& errors,
                   const std::function<bool()>& stopRequested = {});

} // namespace core
