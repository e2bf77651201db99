#include "platform/Network.h"
#include "platform/ProgramFiles.h"
#include "support/FileContents.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::writeFileBytes;

namespace {

TEST(ProgramFiles, OurProgramsCarryNoWindowsExtension) {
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
    writeFileBytes(windows, QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0'));
    writeFileBytes(script, "#!/bin/sh\nexit 0\n");
    const platform::ProcessLaunch windowsLaunch{windows, {QStringLiteral("/SILENT")}};

    const auto throughRunner = platform::familyProgramLaunch(windowsLaunch, QStringLiteral("sh"));
    ASSERT_TRUE(throughRunner);
    EXPECT_TRUE(throughRunner->program.endsWith(QStringLiteral("/sh")));
    EXPECT_EQ(throughRunner->arguments, QStringList({windows, QStringLiteral("/SILENT")}));
    EXPECT_EQ(throughRunner->workingFolder, folder.path());

    EXPECT_FALSE(platform::familyProgramLaunch(windowsLaunch, QString()));
    EXPECT_FALSE(platform::familyProgramLaunch(windowsLaunch, QStringLiteral("sem-executor-aqui")));

    const auto native = platform::familyProgramLaunch({script, {}}, QString());
    ASSERT_TRUE(native);
    EXPECT_EQ(native->program, script);
}

TEST(Network, ReachesWhatResolvesAndHasARoute) {
    const auto network = platform::createSystemNetwork();
    EXPECT_TRUE(network->reaches(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(network->reaches(QStringLiteral("localhost")));
    EXPECT_FALSE(network->reaches(QStringLiteral("servidor.invalid")));
    EXPECT_FALSE(network->reaches(QString()));
}

} // namespace
