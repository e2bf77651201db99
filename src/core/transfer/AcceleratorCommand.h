#pragma once

#include "core/transfer/DownloadLimit.h"

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

namespace core {

// Exit codes of the download accelerator; the updater relies only on the
// file, the codes are for people and scripts.
enum AcceleratorExit : int {
    kFileArrived = 0,
    kFileNotArrived = 1,
    kUnusableCommandLine = 2,
};

// What the updater hands its accelerator in the environment, which only the
// accelerator's own user may read, rather than on the command line, which
// every user sees in the process list. Someone who runs the accelerator by
// hand gives none of it.
struct AcceleratorEnvironment {
    // The proxy password, used when the command line's is blank.
    static constexpr char kPassword[] = "ATUALIZADOR_SENHA_PROXY";
    // The most bytes the file may have (see DownloadLimit).
    static constexpr char kMaxBytes[] = "ATUALIZADOR_LIMITE_BYTES";
    // A file of the updater's that takes, in decimal, the bytes that came
    // over the link.
    static constexpr char kReceivedFile[] = "ATUALIZADOR_CONTAGEM_BYTES";
    // The process that started the accelerator, which ends with it.
    static constexpr char kParent[] = "ATUALIZADOR_PROCESSO";

    std::optional<QString> password;
    qint64 maxBytes = DownloadLimit::kNone;
    QString receivedFile;
    qint64 parent = 0;

    // The values of this process's environment, removed from it so that
    // nothing the accelerator might start inherits them.
    static AcceleratorEnvironment take();
    // The entries ("NAME=value") that give these values to a program.
    QStringList entries() const;
};

// The values after the program's name. The fifth, the proxy password, is
// then blanked in argv's own memory, which is what the process list shows.
QStringList takeAcceleratorArguments(int argc, char** argv);

// The download accelerator: its seven values are the file's URL (http or
// https), the destination folder, the file's plain name, the proxy user,
// password, server and port; a blank server means a direct connection, and
// a blank password is the environment's when it gives one. Fetches the file
// into the folder (RangedDownload) within the environment's limit, writes
// the count of bytes received where it asks, and returns the exit code; a
// failure is told as one line on errors, without the password.
// stopRequested, asked as the file arrives, ends the download as a failure;
// as after any failure but a file past its limit, what arrived waits in the
// target's resumable part for the next run.
int runAccelerator(const QStringList& values, const AcceleratorEnvironment& given,
                   QTextStream& errors, const std::function<bool()>& stopRequested = {});

} // namespace core
