/*
 * Checks how programs are named, started and read. ownProgramFile drops a trailing .exe in either
 * case. familyProgramLaunch starts a file holding Windows program bytes through a named runner,
 * resolved to a full path, and starts other files directly. captureOutput collects a child's
 * standard output, with or without its errors. The system network reports which hosts it can
 * reach.
 */
#include "platform/Network.h"
#include "platform/ProgramFiles.h"
#include "support/FileContents.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::writeFileBytes;

namespace {

TEST(ProgramFiles, OurProgramsCarryNoWindowsExtension) {
    // The suffix is matched without regard to case: DOWNLOAD_PLUGUIN.EXE loses its .EXE and keeps
    // its upper-case stem, and a name with no suffix comes back unchanged.
    EXPECT_EQ(platform::ownProgramFile(QStringLiteral("download.exe")), QStringLiteral("download"));
    EXPECT_EQ(platform::ownProgramFile(QStringLiteral("DOWNLOAD_PLUGUIN.EXE")),
              QStringLiteral("DOWNLOAD_PLUGUIN"));
    EXPECT_EQ(platform::ownProgramFile(QStringLiteral("atualizador")),
              QStringLiteral("atualizador"));
}

TEST(ProgramFiles, WindowsProgramsStartThroughTheRunnerNativeOnesDirectly) {
    QTemporaryDir folder;
    const QString windows = folder.filePath(QStringLiteral("instala_tabdef.exe"));
    const QString script = folder.filePath(QStringLiteral("instala_runtime.exe"));
    // Four header bytes and 60 zero bytes, 64 in all, mark this file as a Windows program. The
    // other file also has an .exe name but holds a shell script, so the choice rests on contents,
    // not on the name.
    writeFileBytes(windows, QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0'));
    writeFileBytes(script, "#!/bin/sh\nexit 0\n");
    const platform::ProcessLaunch windowsLaunch{windows, {QStringLiteral("/SILENT")}};

    // The runner becomes the program, with the file's path as its first argument and the file's
    // own arguments after it, and the launch runs in the folder that holds the file.
    const auto throughRunner = platform::familyProgramLaunch(windowsLaunch, QStringLiteral("sh"));
    ASSERT_TRUE(throughRunner);
    EXPECT_TRUE(throughRunner->program.endsWith(QStringLiteral("/sh")));
    EXPECT_EQ(throughRunner->arguments, QStringList({windows, QStringLiteral("/SILENT")}));
    EXPECT_EQ(throughRunner->workingFolder, folder.path());

    // With no runner named, or with one that cannot be found, a Windows program gets no launch at
    // all.
    EXPECT_FALSE(platform::familyProgramLaunch(windowsLaunch, QString()));
    EXPECT_FALSE(platform::familyProgramLaunch(windowsLaunch, QStringLiteral("sem-executor-aqui")));

    // A native script needs no runner, so an empty runner name is accepted and the script is
    // started as given.
    const auto native = platform::familyProgramLaunch({script, {}}, QString());
    ASSERT_TRUE(native);
    EXPECT_EQ(native->program, script);
}

// More than a pipe holds, and exact multiples of the pieces a reader might
// take, all arrive whole; what the program writes to its errors does not.
TEST(OutputCapture, EveryByteOfTheOutputArrives) {
    // 2400 bytes and 50 times that are exact multiples of a read size, while 1000003 is an odd
    // size well past a million. Each must come back whole.
    for (const qsizetype size : {qsizetype(2400), qsizetype(2400 * 50), qsizetype(1000003)}) {
        platform::ProcessLaunch launch;
        launch.program = QStringLiteral("/bin/sh");
        launch.arguments = {
            QStringLiteral("-c"),
            QStringLiteral("echo erro >&2; head -c %1 /dev/zero | tr '\\0' x").arg(size)};
        // The line sent to standard error is written first, yet the result must be exactly size
        // bytes of x, so errors are dropped unless asked for.
        const auto output = platform::captureOutput(launch, [] {});
        ASSERT_TRUE(output);
        EXPECT_EQ(*output, QByteArray(size, 'x'));
    }
}

// Asked for, the errors come among the output where they were written.
TEST(OutputCapture, ErrorsMayComeInTheOutput) {
    platform::ProcessLaunch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments = {QStringLiteral("-c"),
                        QStringLiteral("echo antes; echo erro >&2; echo depois")};
    // With errorsInOutput set, both streams share one channel, so the error line lands between the
    // two output lines in the order they were written.
    launch.errorsInOutput = true;
    EXPECT_EQ(platform::captureOutput(launch, [] {}), QByteArray("antes\nerro\ndepois\n"));
}

TEST(OutputCapture, AProgramThatCannotStartGivesNoOutput) {
    QTemporaryDir folder;
    platform::ProcessLaunch launch;
    // No file by this name exists in a fresh temporary folder, so the start fails and
    // captureOutput returns no value at all rather than empty bytes.
    launch.program = folder.filePath(QStringLiteral("nada"));
    EXPECT_FALSE(platform::captureOutput(launch, [] {}));
}

TEST(Network, ReachesWhatResolvesAndHasARoute) {
    const auto network = platform::createSystemNetwork();
    EXPECT_TRUE(network->reaches(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(network->reaches(QStringLiteral("localhost")));
    // The .invalid top-level domain never resolves, and an empty host name is refused outright.
    EXPECT_FALSE(network->reaches(QStringLiteral("servidor.invalid")));
    EXPECT_FALSE(network->reaches(QString()));
}

} // namespace
