/*
 * Checks when PreviousCatalogue gives back a catalogue it kept. afterFetching loads a one-row
 * versao.xml, lets keep take the catalogue, and renames the file to versao.xml_old. It then writes
 * the fetched bytes as the new versao.xml and asks takeIfUnchanged for the kept catalogue.
 */
#include "core/install/PreviousCatalogue.h"

#include "support/FileContents.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::writeFileBytes;

namespace {

// One-row datapacket for a.exe with the given VERSAO; "100" and "200" give packets of equal size,
// and "1000" one byte longer.
QByteArray packet(const char* version) {
    return QByteArray(R"(<DATAPACKET Version="2.0"><ROWDATA><ROW ARQUIVO="a.exe" VERSAO=")") +
           version + R"(" VERSAOSTR="1"/></ROWDATA></DATAPACKET>)";
}

// The plug-in step's catalogue, then the rotation and the new file, as the
// check does them.
class PreviousCatalogueTest : public ::testing::Test {
protected:
    std::optional<core::Catalogue> afterFetching(const QByteArray& fetched,
                                                 bool rewriteOld = false) {
        writeFileBytes(current, packet("100"));
        std::optional<core::Catalogue> loaded = core::Catalogue::load(current);
        core::PreviousCatalogue previous;
        previous.keep(loaded, current);
        // keep takes the catalogue out of the optional and leaves it empty.
        EXPECT_FALSE(loaded);
        QFile::rename(current, old);
        // Replaces the old file with a new one holding the fetched bytes, so old and current have
        // the same content while old is no longer the file the catalogue came from.
        if (rewriteOld) {
            QFile::remove(old);
            writeFileBytes(old, fetched);
        }
        writeFileBytes(current, fetched);
        return previous.takeIfUnchanged(old, current);
    }

    QTemporaryDir folder;
    QString current = folder.filePath(QStringLiteral("versao.xml"));
    QString old = folder.filePath(QStringLiteral("versao.xml_old"));
};

TEST_F(PreviousCatalogueTest, OnlyTheSameBytesInTheSameFileAreReused) {
    const auto same = afterFetching(packet("100"));
    ASSERT_TRUE(same);
    // The catalogue returned is the kept one, with version 100 for a.exe.
    EXPECT_EQ(same->find(QStringLiteral("a.exe"))->versao, 100);
    EXPECT_FALSE(afterFetching(packet("200")));       // same size, other bytes
    EXPECT_FALSE(afterFetching(packet("1000")));      // another size
    EXPECT_FALSE(afterFetching(packet("200"), true)); // the old file was rewritten
}

} // namespace
