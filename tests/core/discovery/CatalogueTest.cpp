#include "core/discovery/Catalogue.h"

#include "core/discovery/CatalogueTexts.h"
#include "core/discovery/ModuleRow.h"
#include "core/support/Error.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using core::Catalogue;

namespace {

QByteArray packet(const QByteArray& rows, const QByteArray& declaration = {}) {
    return declaration +
           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"60\"/>"
           "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string.uni\" WIDTH=\"160\"/>"
           "<FIELD attrname=\"VERSAO\" fieldtype=\"r8\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           rows + "</ROWDATA></DATAPACKET>";
}

QStringList names(const std::vector<const core::CatalogueRecord*>& list) {
    QStringList result;
    for (const auto* record : list)
        result << record->arquivo;
    return result;
}

TEST(CatalogueTest, ReadsEveryFieldOfARow) {
    const Catalogue catalogue = Catalogue::fromPacket(packet(
        R"(<ROW ARQUIVO="contabil.exe" DESCRICAO="Contabilidade &amp; &quot;Orçamento&quot; &lt;2&gt;" )"
        R"(VERSAO="80311" VERSAOSTR="8.0.3.11" DATA="20240305" HORA="14:30:15123" TAMANHO="1234.5" )"
        R"(ESTADO="SP" USUARIO="ana" DATAHORAUPLOAD="20240306T09:05:00000" EXTRA="ignorado"/>)"));
    ASSERT_EQ(catalogue.records().size(), 1u);
    const core::CatalogueRecord& record = catalogue.records().front();
    EXPECT_EQ(record.arquivo, QStringLiteral("contabil.exe"));
    EXPECT_EQ(record.descricao, QStringLiteral("Contabilidade & \"Orçamento\" <2>"));
    EXPECT_EQ(record.versao, 80311);
    EXPECT_TRUE(record.isVersionNumbered());
    EXPECT_EQ(record.versaoStr, QStringLiteral("8.0.3.11"));
    EXPECT_EQ(record.data, QDate(2024, 3, 5));
    EXPECT_EQ(record.hora, QTime(14, 30, 15, 123));
    EXPECT_EQ(record.tamanho, 1234.5);
    EXPECT_EQ(record.estado, QStringLiteral("SP"));
    EXPECT_EQ(record.usuario, QStringLiteral("ana"));
    EXPECT_EQ(record.dataHoraUpload, QDateTime(QDate(2024, 3, 6), QTime(9, 5)));

    EXPECT_EQ(core::webDateTimeText(record), QStringLiteral("05/03/2024 14:30"));
    EXPECT_EQ(core::uploadDateText(record), QStringLiteral("06/03/2024"));
    EXPECT_EQ(core::sizeText(record, QLocale(QLocale::Portuguese, QLocale::Brazil)),
              QStringLiteral("1.234,50Kb"));
    EXPECT_EQ(core::sizeText(record, QLocale::c()), QStringLiteral("1,234.50Kb"));
}

TEST(CatalogueTest, AbsentAndZeroValues) {
    const Catalogue catalogue = Catalogue::fromPacket(packet(
        R"(<ROW ARQUIVO="a.chm" DATA="20230110" HORA="08:05" DATAHORAUPLOAD="18991230T00:00:00000"/>)"
        R"(<ROW ARQUIVO="b.dll" VERSAO="-1" HORA="23:59:59"/>)"));
    const auto& first = catalogue.records()[0];
    EXPECT_FALSE(first.isVersionNumbered());
    EXPECT_FALSE(first.hasUploadTime());
    EXPECT_EQ(core::uploadDateText(first), QStringLiteral("10/01/2023"));
    EXPECT_EQ(core::webDateTimeText(first), QStringLiteral("10/01/2023 08:05"));
    EXPECT_TRUE(first.estado.isEmpty());

    const auto& second = catalogue.records()[1];
    EXPECT_FALSE(second.isVersionNumbered());
    EXPECT_EQ(core::webDateTimeText(second), QStringLiteral("30/12/1899 23:59"));
    EXPECT_EQ(core::sizeText(second, QLocale::c()), QStringLiteral("0.00Kb"));
}

TEST(CatalogueTest, TextsAreCutToTheFieldWidths) {
    const QByteArray longName(70, 'a');
    const Catalogue catalogue =
        Catalogue::fromPacket(packet("<ROW ARQUIVO=\"" + longName + "\" ESTADO=\"SPX\"/>"));
    EXPECT_EQ(catalogue.records()[0].arquivo.size(), 60);
    EXPECT_EQ(catalogue.records()[0].estado, QStringLiteral("SP"));
}

TEST(CatalogueTest, EncodingIsTheDeclaredOneOrUtf8OrWindows1252) {
    const QByteArray ansiRow = "<ROW ARQUIVO=\"x.exe\" DESCRICAO=\"Or\xe7"
                               "amento \x80\"/>";
    const QByteArray utf8Row = "<ROW ARQUIVO=\"x.exe\" DESCRICAO=\"Or\xc3\xa7"
                               "amento \xe2\x82\xac\"/>";
    const QString expected = QStringLiteral("Orçamento €");
    const std::pair<QByteArray, const char*> cases[] = {
        {packet(ansiRow), "no declaration, not UTF-8"},
        {packet(utf8Row), "no declaration, UTF-8"},
        {packet(ansiRow, R"(<?xml version="1.0" encoding="windows-1252"?>)"), "windows-1252"},
        {packet(utf8Row, R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"), "utf-8"},
    };
    for (const auto& [bytes, label] : cases)
        EXPECT_EQ(Catalogue::fromPacket(bytes).records()[0].descricao, expected) << label;
}

TEST(CatalogueTest, BrokenPacketsSayWhatAndWhere) {
    const std::pair<QByteArray, const char*> cases[] = {
        {"<DATAPACKET><ROWDATA><ROW ARQUIVO=\"a\"></ROWDATA>", "XML malformado"},
        {"isto não é xml", "XML malformado"},
        {"<OUTRO/>", "DATAPACKET"},
        {"<DATAPACKET Version=\"2.0\"><METADATA/></DATAPACKET>", "ROWDATA"},
        {packet("<ROW ARQUIVO=\"a\"/><ROW ARQUIVO=\"b\" DATA=\"2024-01-01\"/>"),
         "registro 2, campo DATA"},
        {packet("<ROW VERSAO=\"1,5\"/>"), "registro 1, campo VERSAO"},
        {packet("<ROW HORA=\"25:00\"/>"), "registro 1, campo HORA"},
        {packet("<ROW DATAHORAUPLOAD=\"20240101X\"/>"), "registro 1, campo DATAHORAUPLOAD"},
    };
    for (const auto& [bytes, where] : cases) {
        try {
            Catalogue::fromPacket(bytes);
            ADD_FAILURE() << where;
        } catch (const core::Error& error) {
            EXPECT_TRUE(error.message().startsWith(
                QStringLiteral("O catálogo de versões não pôde ser lido: ")))
                << error.what();
            EXPECT_TRUE(error.message().contains(QLatin1String(where))) << error.what();
        }
    }
}

TEST(CatalogueTest, FiltersOrderAndLookup) {
    const Catalogue catalogue = Catalogue::fromPacket(
        packet(R"(<ROW ARQUIVO="folha.exe" DESCRICAO="Folha" ESTADO="XX"/>)"
               R"(<ROW ARQUIVO="download.exe" DESCRICAO="Atualizador" ESTADO="XX"/>)"
               R"(<ROW ARQUIVO="7z.dll" DESCRICAO="7-Zip" ESTADO="XX"/>)"
               R"(<ROW ARQUIVO="audesp.exe" DESCRICAO="Audesp" ESTADO="SP"/>)"
               R"(<ROW ARQUIVO="Tce.exe" DESCRICAO="Órgãos" ESTADO="RJ"/>)"
               R"(<ROW ARQUIVO="sem.exe" DESCRICAO="Sem estado"/>)"));

    EXPECT_EQ(names(catalogue.checkList(QStringLiteral("TODOS"))),
              (QStringList{"audesp.exe", "folha.exe", "Tce.exe", "sem.exe"}));
    EXPECT_EQ(names(catalogue.checkList(QString())),
              names(catalogue.checkList(QStringLiteral("TODOS"))));
    EXPECT_EQ(names(catalogue.checkList(QStringLiteral("SP"))),
              (QStringList{"audesp.exe", "folha.exe"}));
    EXPECT_EQ(names(catalogue.checkList(QStringLiteral("sp"))), (QStringList{"folha.exe"}));
    EXPECT_EQ(names(catalogue.startupList(QStringLiteral("SP"))),
              (QStringList{"7z.dll", "download.exe", "audesp.exe", "folha.exe"}));
    // The state text is a value, never part of an expression.
    EXPECT_EQ(names(catalogue.checkList(QStringLiteral("SP') OR ('1'='1"))),
              (QStringList{"folha.exe"}));

    EXPECT_NE(catalogue.find(QStringLiteral("Tce.exe")), nullptr);
    EXPECT_EQ(catalogue.find(QStringLiteral("tce.exe")), nullptr);
    EXPECT_EQ(catalogue.find(QStringLiteral("folha")), nullptr);
}

TEST(CatalogueTest, StartupRowsComeFromTheCatalogueOrTheBuiltinTable) {
    testing_support::TestEnvironment env;
    const QString folder = env.path(QStringLiteral("tabdef/"));
    QDir().mkpath(folder);

    const QList<core::ModuleRow> builtin = core::startupModuleRows(folder, QStringLiteral("TODOS"));
    ASSERT_EQ(builtin.size(), 60);
    for (const core::ModuleRow& row : builtin) {
        EXPECT_EQ(row.arquivo, row.arquivo.toLower());
        EXPECT_FALSE(row.descricao.isEmpty());
        EXPECT_TRUE(row.webVersion.isEmpty() && row.localVersion.isEmpty());
    }

    QFile file(folder + QStringLiteral("VERSAO.XML"));
    file.open(QIODevice::WriteOnly);
    file.write(packet(
        R"(<ROW ARQUIVO="b.exe" DESCRICAO="B" ESTADO="SP"/><ROW ARQUIVO="a.exe" DESCRICAO="A" ESTADO="RJ"/>)"));
    file.close();
    const QList<core::ModuleRow> rows = core::startupModuleRows(folder, QStringLiteral("SP"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].arquivo, QStringLiteral("b.exe"));
    EXPECT_EQ(rows[0].descricao, QStringLiteral("B"));
}

} // namespace
