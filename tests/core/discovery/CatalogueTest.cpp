/*
 * Exercises Catalogue, which reads a DATAPACKET XML of module records into CatalogueRecord values,
 * and the CatalogueTexts helpers that turn a record into display and storage texts. Most tests
 * build a packet in memory with packet() and pass it to Catalogue::fromPacket; one writes packets
 * and other files to disk for Catalogue::load. Each test then checks the records and texts, or the
 * core::Error thrown, whose message must name the record and field at fault. The last tests cover
 * the state-filtered lists, lookup by name, and startupModuleRows using VERSAO.XML when the folder
 * has one and a built-in table when it does not.
 */
#include "core/discovery/Catalogue.h"

#include "core/discovery/CatalogueTexts.h"
#include "core/discovery/ModuleRow.h"
#include "core/support/Error.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using core::Catalogue;

namespace {

// Wraps rows in a complete DATAPACKET with a METADATA block that declares three fields; a
// non-empty declaration goes first, so a test can put an XML declaration before the root or leave
// it out. Rows also carry attributes the metadata never declares, such as ESTADO and DATA, and
// these are still read, so fields come from the row attributes and not from the FIELD list.
QByteArray packet(const QByteArray& rows, const QByteArray& declaration = {}) {
    return declaration +
           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"60\"/>"
           "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string.uni\" WIDTH=\"160\"/>"
           "<FIELD attrname=\"VERSAO\" fieldtype=\"r8\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           rows + "</ROWDATA></DATAPACKET>";
}

// Collects each record's ARQUIVO in list order, so that both the membership and the order of a
// filtered list can be compared as one QStringList.
QStringList names(const std::vector<const core::CatalogueRecord*>& list) {
    QStringList result;
    for (const auto* record : list)
        result << record->arquivo;
    return result;
}

TEST(CatalogueTest, ReadsEveryFieldOfARow) {
    // The row mixes XML entities, a HORA whose milliseconds follow the seconds with no separator
    // (14:30:15123 reads as 15 s 123 ms), a fractional TAMANHO, and an unknown EXTRA attribute
    // that must be ignored.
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
    EXPECT_EQ(record.dataHoraUpload, QDateTime(QDate(2024, 3, 6), QTime(9, 5), Qt::UTC));

    // webDateTimeText joins DATA and HORA to the minute, dropping seconds and milliseconds;
    // uploadDateText keeps only the day of DATAHORAUPLOAD.
    EXPECT_EQ(core::webDateTimeText(record), QStringLiteral("05/03/2024 14:30"));
    EXPECT_EQ(core::uploadDateText(record), QStringLiteral("06/03/2024"));
    // sizeText uses the locale's group and decimal marks and shows two decimals before the Kb
    // suffix: 1234.5 becomes 1.234,50Kb in Brazilian Portuguese and 1,234.50Kb in the C locale.
    EXPECT_EQ(core::sizeText(record, QLocale(QLocale::Portuguese, QLocale::Brazil)),
              QStringLiteral("1.234,50Kb"));
    EXPECT_EQ(core::sizeText(record, QLocale::c()), QStringLiteral("1,234.50Kb"));

    // The stored texts are what the repository keeps: the date to the day, the time to the second
    // with the 123 ms dropped, and the size as a plain C-locale number with no padding.
    EXPECT_EQ(core::storedDateText(record), QStringLiteral("05/03/2024"));
    EXPECT_EQ(core::storedTimeText(record), QStringLiteral("14:30:15"));
    EXPECT_EQ(core::storedSizeText(record), QStringLiteral("1234.5"));
}

TEST(CatalogueTest, AbsentAndZeroValues) {
    // The first row has no VERSAO and an upload stamp of 18991230, which counts as no upload time;
    // the second has VERSAO -1; the third carries no optional attribute at all.
    const Catalogue catalogue = Catalogue::fromPacket(packet(
        R"(<ROW ARQUIVO="a.chm" DATA="20230110" HORA="08:05" DATAHORAUPLOAD="18991230T00:00:00000"/>)"
        R"(<ROW ARQUIVO="b.dll" VERSAO="-1" HORA="23:59:59"/>)"
        R"(<ROW ARQUIVO="c.dll"/><ROW ARQUIVO="d.dll" DATA="00000000" TAMANHO="0"/>)"));
    const auto& first = catalogue.records()[0];
    EXPECT_FALSE(first.isVersionNumbered());
    EXPECT_FALSE(first.hasUploadTime());
    // With no upload time, the upload date falls back to the record's own DATA.
    EXPECT_EQ(core::uploadDateText(first), QStringLiteral("10/01/2023"));
    EXPECT_EQ(core::webDateTimeText(first), QStringLiteral("10/01/2023 08:05"));
    EXPECT_TRUE(first.estado.isEmpty());

    const auto& second = catalogue.records()[1];
    EXPECT_FALSE(second.isVersionNumbered());
    // The second row's missing DATA shows as the 30/12/1899 zero date while its own HORA is kept,
    // and its missing TAMANHO shows as 0.00Kb.
    EXPECT_EQ(core::webDateTimeText(second), QStringLiteral("30/12/1899 23:59"));
    EXPECT_EQ(core::sizeText(second, QLocale::c()), QStringLiteral("0.00Kb"));

    // Absent DATA, HORA and TAMANHO show as the zero values but stay absent,
    // so that the repository stores null for them.
    EXPECT_FALSE(first.tamanho.has_value());
    EXPECT_EQ(core::storedSizeText(first), QString());
    EXPECT_FALSE(second.data.has_value());
    EXPECT_EQ(core::storedDateText(second), QString());
    EXPECT_EQ(core::storedTimeText(second), QStringLiteral("23:59:59"));
    const auto& third = catalogue.records()[2];
    EXPECT_FALSE(third.data || third.hora || third.tamanho);
    EXPECT_EQ(core::webDateTimeText(third), QStringLiteral("30/12/1899 00:00"));
    EXPECT_EQ(core::uploadDateText(third), QStringLiteral("30/12/1899"));
    EXPECT_EQ(core::storedTimeText(third), QString());
    // A zero date written as zeros is a date.
    EXPECT_EQ(catalogue.records()[3].data, core::CatalogueRecord::kZeroDate);
    // Unlike an absent DATA, this present zero date stores as 30/12/1899, and a TAMANHO written as
    // 0 stores as 0 rather than as an empty text.
    EXPECT_EQ(core::storedDateText(catalogue.records()[3]), QStringLiteral("30/12/1899"));
    EXPECT_EQ(core::storedSizeText(catalogue.records()[3]), QStringLiteral("0"));
}

TEST(CatalogueTest, TextsAreCutToTheFieldWidths) {
    const QByteArray longName(70, 'a');
    // The 70-character ARQUIVO keeps 60 characters and ESTADO keeps two, although packet()
    // declares no FIELD for ESTADO at all.
    const Catalogue catalogue =
        Catalogue::fromPacket(packet("<ROW ARQUIVO=\"" + longName + "\" ESTADO=\"SPX\"/>"));
    EXPECT_EQ(catalogue.records()[0].arquivo.size(), 60);
    EXPECT_EQ(catalogue.records()[0].estado, QStringLiteral("SP"));
}

TEST(CatalogueTest, EncodingIsTheDeclaredOneOrUtf8OrWindows1252) {
    // The same description in two encodings: ansiRow uses single bytes that are not valid UTF-8,
    // while utf8Row uses multi-byte sequences; every case below must read back as expected.
    const QByteArray ansiRow = "<ROW ARQUIVO=\"x.exe\" DESCRICAO=\"Or\xe7"
                               "amento \x80\"/>";
    const QByteArray utf8Row = "<ROW ARQUIVO=\"x.exe\" DESCRICAO=\"Or\xc3\xa7"
                               "amento \xe2\x82\xac\"/>";
    const QString expected = QStringLiteral("Orçamento €");
    // The cases show the rule. A packet that is not valid UTF-8 is read as windows-1252, even
    // under a UTF-8 declaration or a UTF-8 byte order mark. Valid UTF-8 with no declaration is
    // read as UTF-8.
    const std::pair<QByteArray, const char*> cases[] = {
        {packet(ansiRow), "no declaration, not UTF-8"},
        {packet(utf8Row), "no declaration, UTF-8"},
        {packet(ansiRow, R"(<?xml version="1.0" encoding="windows-1252"?>)"), "windows-1252"},
        {packet(utf8Row, R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"), "utf-8"},
        {packet(ansiRow, R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"),
         "declares utf-8, written in windows-1252"},
        {"\xEF\xBB\xBF" + packet(utf8Row), "byte order mark, UTF-8"},
        {"\xEF\xBB\xBF" + packet(ansiRow), "byte order mark, written in windows-1252"},
    };
    // label names the failing case in the assertion message.
    for (const auto& [bytes, label] : cases)
        EXPECT_EQ(Catalogue::fromPacket(bytes).records()[0].descricao, expected) << label;
}

TEST(CatalogueTest, BrokenPacketsSayWhatAndWhere) {
    // Each broken packet is paired with a piece of text its error must contain: the reader's own
    // failure, the missing element, or the record number counted from 1 together with the field.
    // DATA 2024-01-01 in the second row fails because it is not in the yyyyMMdd form the other
    // tests use.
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
        // An entity of a document type declaration can make a small file
        // expand to gigabytes; the packet never declares one.
        {"<!DOCTYPE DATAPACKET [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>" +
             packet("<ROW ARQUIVO=\"a\" DESCRICAO=\"" + QByteArray("&e;").repeated(100000) +
                    "\"/>"),
         "DOCTYPE"},
        {"<!DOCTYPE DATAPACKET SYSTEM \"file:///etc/hostname\">" + packet({}), "DOCTYPE"},
        // Every level of nesting costs the XML reader memory.
        {packet("<ROW ARQUIVO=\"a\">" + QByteArray("<x>").repeated(1000000) + "</ROW>"),
         "passam de 8"},
        {packet("<ROW ARQUIVO=\"a\"><x><y><z><w><v><u/></v></w></z></y></x></ROW>"), "passam de 8"},
        // The XML reader takes the square of a tag's length to check its
        // attributes.
        {packet("<ROW ARQUIVO=\"a\" " + QByteArray("b=\"\" c=\"\" ").repeated(1000000) + "/>"),
         "passa de 4096 caracteres"},
    };
    // A packet that parses counts as a failure. Any core::Error must carry the fixed catalogue
    // prefix and also the expected part.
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

TEST(CatalogueTest, AFileNameMustNotLeadOutOfTheFolder) {
    // The refused names contain a separator of either kind, start at the root, or come down to .
    // or .. once the blanks are trimmed. Each one sits in the second row, so the error must say
    // registro 2.
    const char* const refused[] = {"../../../etc/hostname",
                                   "/etc/hostname",
                                   "sub/a.exe",
                                   "..\\a.exe",
                                   "..",
                                   ".",
                                   ".. ",
                                   " . "};
    for (const char* name : refused) {
        const QByteArray rows =
            QByteArray("<ROW ARQUIVO=\"a.exe\"/><ROW ARQUIVO=\"") + name + "\"/>";
        try {
            Catalogue::fromPacket(packet(rows));
            ADD_FAILURE() << name;
        } catch (const core::Error& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("registro 2, campo ARQUIVO")))
                << error.what();
        }
    }
    // Names with dots, and rows that name no file, are read.
    const Catalogue catalogue = Catalogue::fromPacket(
        packet(R"(<ROW ARQUIVO="..a.exe"/><ROW ARQUIVO="a..exe"/><ROW ARQUIVO=""/><ROW/>)"));
    // ..a.exe and a..exe do not come down to .., so all four rows count, including the one with an
    // empty ARQUIVO and the one with none.
    EXPECT_EQ(catalogue.records().size(), 4u);
}

TEST(CatalogueTest, LongRowsAndCharactersAcrossPiecesAreRead) {
    const QByteArray start = "<DATAPACKET Version=\"2.0\"><ROWDATA>";
    const QByteArray row = "<ROW ARQUIVO=\"a.exe\" DESCRICAO=\"";
    // The reader gets the text in pieces of 4096 characters: the emoji's two
    // halves lie on both sides of the first boundary.
    const QByteArray blanks(4095 - start.size() - row.size(), ' ');
    // The USUARIO and DESCRICAO values are far longer than the fields keep, and 900 d's come back
    // as 80. The whole tag is 3946 characters, still under the 4096 limit.
    const QByteArray longRow = "<ROW ARQUIVO=\"b.exe\" USUARIO=\"" + QByteArray(3000, 'u') +
                               "\" DESCRICAO=\"" + QByteArray(900, 'd') + "\"/>";
    // start, blanks and row add up to 4095 characters. The emoji's first UTF-16 half is therefore
    // character 4096, the last of the first piece, and its second half opens the next piece.
    const Catalogue catalogue = Catalogue::fromPacket(
        start + blanks + row + "\xF0\x9F\x98\x80\"/>" + longRow + "</ROWDATA></DATAPACKET>");
    ASSERT_EQ(catalogue.records().size(), 2u);
    EXPECT_EQ(catalogue.records()[0].descricao, QStringLiteral("\U0001F600"));
    EXPECT_EQ(catalogue.records()[1].descricao, QString(80, QLatin1Char('d')));
}

TEST(CatalogueTest, ATagOfMoreThan4096CharactersIsRefused) {
    // Pads DESCRICAO so that the tag is exactly length characters long: the 32-character start,
    // then length minus 35 d's, then the three closing characters.
    const auto rowOfLength = [](qsizetype length) -> QByteArray {
        const QByteArray start = "<ROW ARQUIVO=\"a.exe\" DESCRICAO=\"";
        return start + QByteArray(length - start.size() - 3, 'd') + "\"/>";
    };
    EXPECT_EQ(Catalogue::fromPacket(packet(rowOfLength(4096))).records().size(), 1u);
    EXPECT_THROW(Catalogue::fromPacket(packet(rowOfLength(4097))), core::Error);
    // A tag that is too long still throws when a valid row follows it, so the error is not lost
    // once reading moves on.
    EXPECT_THROW(Catalogue::fromPacket(packet(rowOfLength(4097) + rowOfLength(10))), core::Error);
}

// Empty rows of a few bytes would make millions of records of a file within
// the size limit.
TEST(CatalogueTest, MoreRecordsThanACatalogueHoldsAreRefused) {
    const QByteArray rows = QByteArray("<ROW/>").repeated(500000);
    // 500,000 empty rows is the most that is accepted; one more must throw, with the limit at the
    // end of the message.
    EXPECT_EQ(Catalogue::fromPacket(packet(rows)).records().size(), 500000u);
    try {
        Catalogue::fromPacket(packet(rows + "<ROW/>"));
        FAIL() << "no error";
    } catch (const core::Error& error) {
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("passa de 500.000 registros.")))
            << error.message().toStdString();
    }
}

// Counting DATAPACKET as level 1, the P element of the first row is at level 8. The u element in
// the broken-packet cases is at level 9, so 8 is the deepest level the reader accepts.
TEST(CatalogueTest, ThePacketsOwnNestingIsRead) {
    // A nested dataset in the metadata, eight levels in the rows: read, the
    // unknown elements skipped.
    const Catalogue catalogue = Catalogue::fromPacket(
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"60\"/>"
        "<FIELD attrname=\"N\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"X\" "
        "fieldtype=\"i4\"><PARAM/></FIELD></FIELDS><PARAMS/></FIELD>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW ARQUIVO=\"a.exe\"><N><ROWN X=\"1\"><M><ROWM><P/></ROWM></M></ROWN></N></ROW>"
        "<ROW ARQUIVO=\"b.exe\"/></ROWDATA></DATAPACKET>");
    ASSERT_EQ(catalogue.records().size(), 2u);
    // The second record being b.exe shows that the first row's child elements made no records of
    // their own.
    EXPECT_EQ(catalogue.records()[1].arquivo, QStringLiteral("b.exe"));
}

TEST(CatalogueTest, LoadingRefusesWhatIsNotACatalogueFileAndNamesTheFile) {
    testing_support::TestEnvironment env;
    const QString broken = env.path(QStringLiteral("quebrado.xml"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A well-formed packet whose only row names a parent path, so load must add the file's path to
    // the row error.
    file.write(packet("<ROW ARQUIVO=\"../a.exe\"/>"));
    file.close();
    const QString huge = env.path(QStringLiteral("grande.xml"));
    QFile large(huge);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // The file is one byte over kMaxFileSize and has no content written to it. Its message comes
    // from the size alone, not from parsing.
    ASSERT_TRUE(large.resize(Catalogue::kMaxFileSize + 1));
    large.close();
    const QString pipe = env.path(QStringLiteral("fila.xml"));
    // mkfifo makes a named pipe at the path, and load must refuse it just as it refuses the
    // directory case.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    const std::pair<QString, QString> cases[] = {
        {broken, QStringLiteral("O catálogo de versões %1 não pôde ser lido: registro 1, campo "
                                "ARQUIVO: o valor \"../a.exe\" não é um nome de arquivo sem pasta.")
                     .arg(broken)},
        {huge,
         QStringLiteral("O catálogo de versões %1 passa de 64 MB e não será lido.").arg(huge)},
        // A pipe would wait for a writer at every start of the window.
        {pipe, QStringLiteral("O catálogo de versões %1 não é um arquivo comum.").arg(pipe)},
        {env.path(QStringLiteral("tabdef")),
         QStringLiteral("O catálogo de versões %1 não é um arquivo comum.")
             .arg(env.path(QStringLiteral("tabdef")))},
    };
    // The tabdef case expects a directory, so it is created here, before the loop calls load.
    QDir().mkpath(env.path(QStringLiteral("tabdef")));
    for (const auto& [path, message] : cases) {
        try {
            Catalogue::load(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const core::Error& error) {
            // The whole message is compared, so both the wording and the way the path is placed in
            // it matter.
            EXPECT_EQ(error.message(), message);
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
    // A state keeps its own rows plus the XX rows, which count for every state. The match is
    // case-sensitive: sp keeps only folha.exe.
    EXPECT_EQ(names(catalogue.checkList(QStringLiteral("SP"))),
              (QStringList{"audesp.exe", "folha.exe"}));
    EXPECT_EQ(names(catalogue.checkList(QStringLiteral("sp"))), (QStringList{"folha.exe"}));
    // startupList puts download.exe and 7z.dll, which no checkList call here returns, ahead of the
    // state's rows.
    EXPECT_EQ(names(catalogue.startupList(QStringLiteral("SP"))),
              (QStringList{"7z.dll", "download.exe", "audesp.exe", "folha.exe"}));
    // The state text is a value, never part of an expression.
    EXPECT_EQ(names(catalogue.checkList(QStringLiteral("SP') OR ('1'='1"))),
              (QStringList{"folha.exe"}));

    // find matches the exact ARQUIVO, letter case included, and a bare name without its extension
    // finds nothing.
    EXPECT_NE(catalogue.find(QStringLiteral("Tce.exe")), nullptr);
    EXPECT_EQ(catalogue.find(QStringLiteral("tce.exe")), nullptr);
    EXPECT_EQ(catalogue.find(QStringLiteral("folha")), nullptr);
}

TEST(CatalogueTest, StartupRowsComeFromTheCatalogueOrTheBuiltinTable) {
    testing_support::TestEnvironment env;
    const QString folder = env.path(QStringLiteral("tabdef/"));
    QDir().mkpath(folder);

    // With no VERSAO.XML in the folder, the rows come from a built-in table of 60 entries. Every
    // entry has a lower-case name, a description, and empty version cells.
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
    // Once VERSAO.XML exists, its rows are used and filtered by state, so only b.exe of SP
    // remains, with its catalogue description.
    const QList<core::ModuleRow> rows = core::startupModuleRows(folder, QStringLiteral("SP"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].arquivo, QStringLiteral("b.exe"));
    EXPECT_EQ(rows[0].descricao, QStringLiteral("B"));
}

} // namespace
