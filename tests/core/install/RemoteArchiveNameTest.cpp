#include "core/install/RemoteArchiveName.h"

#include "core/discovery/Catalogue.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteArchiveName, FollowsTheServersNamingOfModuleArchives) {
    const std::pair<const char*, const char*> cases[] = {
        {"contabil.exe", "contabil.zip"},
        {" CONTABIL.EXE ", "contabil.zip"},
        {"velt8.chm", "velt8.zip"},
        {"relatorios.dll", "relatorios.zip"},
        {"pt_br.aff", "pt_br.aff.zip"},
        {"pt_br.dic", "pt_br.dic.zip"},
        // Each rule applies to the name itself: the last that matches decides.
        {"pacote.exe.dll", "pacote.exe.zip"},
        {"leiame.txt", "leiame.txt"},
    };
    for (const auto& [module, remote] : cases) {
        SCOPED_TRACE(module);
        EXPECT_EQ(core::remoteArchiveName(QLatin1String(module)), QLatin1String(remote));
    }
}

// The accelerator is given the size of the module it fetches: the record
// whose archive goes by the name it was asked for.
TEST(PublishedKilobytes, IsTheSizeOfTheModuleFetchedUnderThatName) {
    const core::Catalogue catalogue = core::Catalogue::fromPacket(
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"60\"/>"
        "<FIELD attrname=\"TAMANHO\" fieldtype=\"r8\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        R"(<ROW ARQUIVO="contabil.exe" TAMANHO="5120.5"/>)"
        R"(<ROW ARQUIVO="pt_br.dic" TAMANHO="2000"/>)"
        R"(<ROW ARQUIVO="velt8.chm"/>)"
        "</ROWDATA></DATAPACKET>");
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"contabil.zip", 5120.5},
        {"pt_br.dic.zip", 2000.0},
        {"velt8.zip", std::nullopt},
        // The catalogue archive is not in the catalogue.
        {"versao.zip", std::nullopt},
    };
    for (const auto& [remote, kilobytes] : cases) {
        SCOPED_TRACE(remote);
        EXPECT_EQ(core::publishedKilobytes(catalogue, QLatin1String(remote)), kilobytes);
    }
}

} // namespace
