/*
 * Checks that the program's catalogue reading (readCataloguePacket, and readCatalogueFile for
 * files) gives the same outcome as the general reader readCataloguePacketAsXml. Each reader's
 * result is turned into an Outcome, holding either its records or its core::Error text, and
 * expectSameAsXmlReader compares the two. The tests feed both readers packets the scanner must
 * read itself, unusual packets, randomly damaged packets, and a file whose damage falls where the
 * pieces it is read in meet. A test fails if either the records or the error text differ.
 */
#include "core/discovery/CataloguePacketScanner.h"

#include "core/discovery/CataloguePacketReader.h"
#include "core/support/Error.h"

#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using core::CatalogueRecord;

// What reading a packet gives: its records, or the error's text.
struct Outcome {
    // Left empty when reading threw.
    std::vector<CatalogueRecord> records;
    // Empty on success, since outcomeOf value-initialises it; a non-empty text means the reader
    // threw.
    QString error;
};

// Calls read once and turns a thrown core::Error into an Outcome with no records, so a failing
// read and a successful one can be compared the same way. Any other exception escapes and fails
// the test.
template <typename Read>
Outcome outcomeOf(Read read) {
    try {
        return {read(), {}};
    } catch (const core::Error& error) {
        return {{}, error.message()};
    }
}

// Field-by-field equality over the fields listed. versao needs its own rule because NaN never
// equals NaN, so two records that both read VERSAO="nan" would otherwise differ.
bool sameRecord(const CatalogueRecord& a, const CatalogueRecord& b) {
    return a.arquivo == b.arquivo && a.descricao == b.descricao &&
           (a.versao == b.versao || (std::isnan(a.versao) && std::isnan(b.versao))) &&
           a.versaoStr == b.versaoStr && a.data == b.data && a.hora == b.hora &&
           a.tamanho == b.tamanho && a.estado == b.estado && a.usuario == b.usuario &&
           a.dataHoraUpload == b.dataHoraUpload;
}

// The packet read as the program reads it (the scanner first) gives what the
// general XML reader alone gives: the same records or the same error.
void expectSameAsXmlReader(const QByteArray& packet) {
    // The program's path, which tries the scanner first.
    const Outcome read = outcomeOf([&] { return core::readCataloguePacket(packet); });
    const Outcome reference = outcomeOf([&] { return core::readCataloguePacketAsXml(packet); });
    // The error text is compared first. When both readers throw, both record lists are empty and
    // the later checks pass trivially. Converting to std::string lets gtest print the two texts.
    ASSERT_EQ(read.error.toStdString(), reference.error.toStdString()) << packet.toStdString();
    ASSERT_EQ(read.records.size(), reference.records.size()) << packet.toStdString();
    // Records are numbered from 1 in the failure message.
    for (size_t i = 0; i < read.records.size(); ++i)
        ASSERT_TRUE(sameRecord(read.records[i], reference.records[i]))
            << "record " << i + 1 << " of " << packet.toStdString();
}

// The default declaration. Passing {} to packet gives a packet with no declaration at all.
const QByteArray kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// Wraps rows in a DATAPACKET whose METADATA names only ARQUIVO and VERSAO, with CRLF after the
// declaration. The ROW attributes therefore do not have to match the declared fields.
QByteArray packet(const QByteArray& rows, const QByteArray& declaration = kDeclaration) {
    return declaration +
           "\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"60\"/>"
           "<FIELD attrname=\"VERSAO\" fieldtype=\"r8\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>\n" +
           rows + "</ROWDATA></DATAPACKET>\n";
}

// Covers named, decimal and hex entity references, a single-quoted value and spaces around "=". It
// also has an explicit end tag, a comment between rows, an attribute outside the record (EXTRA),
// an empty VERSAOSTR and a version with leading zeros.
const QByteArray kRows =
    R"(<ROW ARQUIVO="contabil.exe" DESCRICAO="Contabilidade &amp; &quot;Orçamento&quot; &#233;&#x20AC;" )"
    R"(VERSAO="80311" VERSAOSTR="8.0.3.11" DATA="20240305" HORA="14:30:15123" TAMANHO="1234.5" )"
    R"(ESTADO="SP" USUARIO='ana' DATAHORAUPLOAD="20240306T09:05:00000" EXTRA="&lt;x&gt;"/>)"
    "\n"
    R"(<ROW ARQUIVO = "manual.chm" VERSAO="0" DATA="20231110" HORA="08:05" TAMANHO="-0.25" ESTADO="XX"></ROW>)"
    "\n<!-- publicado em lote -->\n"
    R"(<ROW ARQUIVO="folha.exe" VERSAO="007" VERSAOSTR="" DATAHORAUPLOAD="20240101"/>)";

TEST(CataloguePacketScannerTest, ReadsThePublishedPacketsItself) {
    // Each packet is paired with the byte encoding the scanner is told to use. The second holds a
    // raw \xe7, which is not valid UTF-8, under a windows-1252 declaration. The third has no
    // declaration and is read as UTF-8.
    const std::pair<QByteArray, core::PacketBytes> cases[] = {
        {packet(kRows), core::PacketBytes::Utf8},
        {packet("<ROW ARQUIVO=\"a.exe\" DESCRICAO=\"Or\xe7"
                "amento\"/>",
                R"(<?xml version="1.0" encoding="windows-1252"?>)"),
         core::PacketBytes::Ansi},
        {packet("<ROW ARQUIVO=\"a.exe\"/>", {}), core::PacketBytes::Utf8},
    };
    for (const auto& [bytes, encoding] : cases) {
        core::CataloguePacketWindow window(bytes);
        // An empty optional would mean the scanner left the packet to the general reader. These
        // packets must be read by the scanner itself, so has_value is required.
        const auto scanned = core::scanCataloguePacket(window, encoding, {});
        ASSERT_TRUE(scanned.has_value()) << bytes.toStdString();
        EXPECT_FALSE(scanned->empty());
        // Reading through the program must also agree with the general reader on the same bytes.
        expectSameAsXmlReader(bytes);
    }
}

// Each case is one the scanner either reads exactly as XML does or leaves to
// the general reader: the outcome must not tell the difference.
TEST(CataloguePacketScannerTest, AgreesWithTheXmlReaderOnUnusualPackets) {
    const QByteArray row = R"(<ROW ARQUIVO="a.exe" VERSAO="1"/>)";
    // Covers declaration variants, entity and character-reference edge cases, namespaces, text and
    // nesting inside ROW, bad end tags, malformed comments, odd numbers and dates, invalid or
    // non-character UTF-8, trailing content, truncation, long values, a byte-order mark, UTF-16
    // and empty input.
    const QByteArray cases[] = {
        packet(row, R"(<?xml version="1.0"?>)"),
        packet(row, R"(<?xml version='1.0' standalone='no' ?>)"),
        packet(row, R"(<?xml version="1.0" standalone="yes" encoding="UTF-8"?>)"),
        packet(row, R"(<?xml version="1.1"?>)"),
        packet(row, R"(<?xml  version = "1.0"  encoding = "utf8" ?>)"),
        packet(row, R"(<?xml version="1.0" encoding="cp1252"?>)"),
        packet(row, R"(<?xml version="1.0" encoding="us-ascii"?>)"),
        packet(row, R"(<?xml version="1.0" encoding="latin1"?>)"),
        packet(row, R"(<?xml-stylesheet href="a"?>)"),
        packet(row, " <?xml version=\"1.0\"?>"),
        packet(row, "<!-- antes -->"),
        packet(row, "<!DOCTYPE DATAPACKET>"),
        packet(R"(<ROW ARQUIVO="a.exe" ARQUIVO="b.exe"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe"VERSAO="1"/>)"),
        packet(R"(<ROW ARQUIVO="a&#10;b.exe" DESCRICAO="x&#9;y"/>)"),
        packet("<ROW ARQUIVO=\"a\tb.exe\" DESCRICAO=\"x\r\ny\"/>"),
        packet(R"(<ROW ARQUIVO="a.exe" DESCRICAO="&eacute;"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" DESCRICAO="&#0;"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" DESCRICAO="&#x110000;"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" DESCRICAO="&#-5;"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" DESCRICAO="a & b"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" DESCRICAO="a < b"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" DESCRICAO="a > b"/>)"),
        packet(R"(<ROW xmlns="urn:x" ARQUIVO="a.exe"/>)"),
        packet(R"(<ROW xmlns:v="urn:x" v:ARQUIVO="a.exe"/>)"),
        packet(R"(<ROW v:ARQUIVO="a.exe"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe"><![CDATA[x]]></ROW>)"),
        packet(R"(<ROW ARQUIVO="a.exe">texto</ROW>)"),
        packet(R"(<ROW ARQUIVO="a.exe"><ROW ARQUIVO="b.exe"/></ROW>)"),
        packet(R"(<ROW ARQUIVO="a.exe"></ROWX>)"),
        packet(R"(<ROW ARQUIVO="a.exe"></ROW >)"),
        packet(R"(<ROW ARQUIVO="a.exe"/ >)"),
        packet(R"(<OUTRO><ROW ARQUIVO="a.exe"/></OUTRO><ROW ARQUIVO="b.exe"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe"/><!-- a -- b --><ROW ARQUIVO="b.exe"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe"/><!-- a ---><ROW ARQUIVO="b.exe"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe"/><?pi x?><ROW ARQUIVO="b.exe"/>)"),
        packet(R"(<ROW ARQUIVO="../a.exe"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" VERSAO="1,5"/><ROW ARQUIVO="b.exe" VERSAO="x"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" VERSAO=" 12 " TAMANHO="1e3"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" VERSAO="+4" TAMANHO=".5"/><ROW TAMANHO="5."/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" VERSAO="-" TAMANHO="1.2.3"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" VERSAO="123456789012345678901234567890123"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" VERSAO="0.1000000000000000055511151231257827"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" DATA="20240230" HORA="24:00"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" HORA="12:00:" DATAHORAUPLOAD="20240101T"/>)"),
        packet(R"(<ROW ARQUIVO="a.exe" VERSAO="1" x="&#x20AC;"/><ROW VERSAO="nan"/>)"),
        packet("<ROW ARQUIVO=\"a.exe\" DESCRICAO=\"\xEF\xBF\xBE\"/>"),
        packet("<ROW ARQUIVO=\"a.exe\" DESCRICAO=\"\xC3\xA7\xF0\x9F\x98\x80\"/>"),
        packet("<ROW ARQUIVO=\"a.exe\" DESCRICAO=\"\x81\x8D\x9D\xC3\"/>"),
        packet("<ROW ARQUIVO=\"a.exe\" DESCRICAO=\"\x01\"/>"),
        packet(R"(<ROW ARQUIVO="a.exe"/>)") + "<DATAPACKET/>",
        packet(R"(<ROW ARQUIVO="a.exe"/>)") + "lixo",
        packet(R"(<ROW ARQUIVO="a.exe"/>)").chopped(5),
        "<DATAPACKET/>",
        "<OUTRO><ROWDATA><ROW ARQUIVO=\"a.exe\"/></ROWDATA></OUTRO>",
        "<DATAPACKET><ROWDATA/><ROWDATA><ROW ARQUIVO=\"a.exe\"/></ROWDATA></DATAPACKET>",
        "<DATAPACKET><a><b><c><d><e><f><g><h/></g></f></e></d></c></b></a></DATAPACKET>",
        "<DATAPACKET><a><b><c><d><e><f><g/></f></e></d></c></b></a><ROWDATA/></DATAPACKET>",
        "<DATAPACKET><ROWDATA>" + QByteArray(5000, ' ') + "</ROWDATA></DATAPACKET>",
        "<DATAPACKET><ROWDATA><ROW DESCRICAO=\"" + QByteArray(3000, 'x') +
            "\"/></ROWDATA></DATAPACKET>",
        "<DATAPACKET><ROWDATA><ROW DESCRICAO=\"" + QByteArray(5000, 'x') +
            "\"/></ROWDATA></DATAPACKET>",
        "\xEF\xBB\xBF" + packet(kRows, {}),
        "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(u"<DATAPACKET/>"), 26),
        "",
        "   \r\n",
    };
    // No scanner result is checked here, only that the two readers' outcomes match.
    for (const QByteArray& bytes : cases)
        expectSameAsXmlReader(bytes);
}

// Damaged copies of a published packet, as a broken transfer or a careless
// edit leaves them: bytes dropped, changed, doubled or cut.
TEST(CataloguePacketScannerTest, AgreesWithTheXmlReaderOnDamagedPackets) {
    // Two copies of the rows, so damage near the start still leaves later rows for the readers to
    // reach.
    const QByteArray original = packet(kRows + "\n" + kRows);
    // Markup characters, whitespace, a UTF-8 pair, a lone continuation byte and 0xFF, chosen to
    // disturb tokens and encodings.
    const QByteArray interesting = "<>/=\"'&;#x-!?[] \t\r\nAZ09:\xC3\xA7\x80\xFF";
    // A fixed seed makes every damaged packet the same on each run, so a failure can be
    // reproduced.
    QRandomGenerator random(20261213);
    for (int i = 0; i < 4000; ++i) {
        QByteArray damaged = original;
        // From one to three changes per copy.
        const int changes = 1 + random.bounded(3);
        // Stops once the copy is empty, so bounded is never asked for a range of zero.
        for (int c = 0; c < changes && !damaged.isEmpty(); ++c) {
            const auto at = random.bounded(damaged.size());
            // Four kinds of damage: remove 1 to 8 bytes, replace one byte, insert up to 12 bytes
            // copied from elsewhere, or cut the rest off.
            switch (random.bounded(4)) {
            case 0:
                damaged.remove(at, 1 + random.bounded(8));
                break;
            case 1:
                damaged[at] = interesting[random.bounded(interesting.size())];
                break;
            case 2:
                damaged.insert(at, damaged.mid(random.bounded(damaged.size()), 12));
                break;
            default:
                damaged.truncate(at);
            }
        }
        expectSameAsXmlReader(damaged);
        // A failed ASSERT inside expectSameAsXmlReader only returns from that helper. This check
        // ends the loop at the first failure.
        if (HasFatalFailure())
            return;
    }
}

// A catalogue file is read a piece at a time: characters and damage that
// fall across the pieces' ends read as they do from the whole packet.
TEST(CataloguePacketScannerTest, ReadsAFileAcrossItsPiecesAsTheWholePacket) {
    QByteArray rows;
    // 1 MiB (1048576 bytes). Rows are added until they exceed 1.25 MiB, so this offset falls
    // inside the rows.
    const qsizetype boundary = qsizetype(1) << 20;
    // Padding of i % 97 letters gives the rows differing lengths, so many byte positions are tried
    // near the boundary. Every fifth row, from i = 0, is followed by a comment.
    for (int i = 0; rows.size() < boundary + boundary / 4; ++i)
        rows += "<ROW ARQUIVO=\"m" + QByteArray::number(i) + ".exe\" DESCRICAO=\"Or\xC3\xA7" +
                QByteArray(i % 97, 'a') + " &amp; \xE2\x82\xAC\" VERSAO=\"" +
                QByteArray::number(i) + "\" ESTADO=\"XX\"/>" + (i % 5 ? "\n" : "<!-- x -->\n");
    const QByteArray whole = packet(rows);
    // The empty insert tests the undamaged packet. The others are a lone "<", a quote, a
    // Windows-1252 byte, a bare "&", an unclosed comment start, and a UTF-8 lead byte with no
    // continuation.
    const QByteArray damages[] = {"", "<", "\"", "\xE7", "&", "<!--", "\xC3"};
    const QString name = QStringLiteral("VERSAO.XML");
    // Compares reading the file through the program with the general reader given the same bytes
    // and name.
    const auto expectSameFromFile = [&name](const QByteArray& packet) {
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(packet);
        // Rewinds after writing, because write leaves the position at the end and the reader would
        // otherwise start there.
        file.seek(0);
        const Outcome read = outcomeOf([&] { return core::readCatalogueFile(file, name); });
        const Outcome reference =
            outcomeOf([&] { return core::readCataloguePacketAsXml(packet, name); });
        ASSERT_EQ(read.error.toStdString(), reference.error.toStdString());
        ASSERT_EQ(read.records.size(), reference.records.size());
        for (size_t i = 0; i < read.records.size(); ++i)
            ASSERT_TRUE(sameRecord(read.records[i], reference.records[i]));
    };
    // Offsets from -3 to 2 put each insert just before, at or just after the boundary, so a
    // multi-byte insert can straddle it.
    for (const qsizetype offset : {-3, -2, -1, 0, 1, 2}) {
        for (const QByteArray& damage : damages) {
            QByteArray damaged = whole;
            expectSameFromFile(damaged.insert(boundary + offset, damage));
        }
    }
    // A bad value in the first piece, in UTF-8, and a Windows-1252 byte a
    // piece later: the whole file is Windows-1252, and so is the value the
    // error quotes.
    QByteArray mixed = whole;
    // Placed before the first row starting after boundary + 100.
    mixed.insert(mixed.indexOf("<ROW ", boundary + 100), "<!-- \xE7 -->");
    // Goes before the first row of the packet, where the bad VERSAO value makes both readers fail
    // with the same quoted text. The earlier insert lies well past this point, so it does not move
    // this one.
    mixed.insert(mixed.indexOf("<ROW "), "<ROW ARQUIVO=\"a.exe\" VERSAO=\"Or\xC3\xA7\"/>");
    expectSameFromFile(mixed);
}

} // namespace
