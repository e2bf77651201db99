#include "platform/Durability.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A mark of a storing names the start it was made in: the same name for
// the whole of one start.
TEST(SystemStart, IsNamedAndKeepsItsNameWithinOneStart) {
    const QString start = platform::systemStartIdentity();
    EXPECT_FALSE(start.isEmpty());
    EXPECT_EQ(platform::systemStartIdentity(), start);
}

TEST(SyncToDisk, SyncsFilesAndFoldersButNeverThroughALink) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("arquivo"));
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.write("conteúdo");
    created.close();
    const QString link = folder.filePath(QStringLiteral("atalho"));
    ASSERT_TRUE(QFile::link(file, link));

    EXPECT_TRUE(platform::syncToDisk(file));
    EXPECT_TRUE(platform::syncToDisk(folder.path()));
    EXPECT_FALSE(platform::syncToDisk(link));
    EXPECT_FALSE(platform::syncToDisk(folder.filePath(QStringLiteral("falta"))));
}

} // namespace
