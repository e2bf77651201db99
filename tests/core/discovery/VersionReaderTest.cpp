/*
 * Tests the executable version reader on real fixture files and on small PE and ELF images built
 * byte by byte here. put writes integers into a buffer. pe::image lays out a one-section PE whose
 * resource tree leads to a fixed version block. elfImage builds one PT_NOTE segment holding one
 * note. Each test either reads a whole image and expects a dotted version, or damages one field
 * and expects the "0" that versionText and VersaoArquivo give when no version is found.
 */
#include "core/discovery/VersionReader.h"

#include "core/discovery/VersionProbing.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Fixture folder under the source tree; it ends in a slash because file names are appended to it
// directly.
const QString kFixtures = QStringLiteral(VELT_SOURCE_DIR_PATH "/tests/fixtures/probe/");

// --- Little images built here, with every offset known, to break on purpose ---

void put(QByteArray& bytes, qsizetype at, quint64 value, int size, bool bigEndian = false) {
    // Writes the low size bytes of value at offset at, lowest byte first unless bigEndian: 0x0102
    // with size 2 becomes 02 01, or 01 02 big-endian. The caller must keep at + size inside bytes,
    // since nothing here grows the array.
    for (int i = 0; i < size; ++i) {
        // Little-endian, byte i takes bits 8*i upward; big-endian reverses that, so byte 0 gets
        // the highest of the size bytes.
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

// A PE image with one section ".rsrc" holding a version resource:
// root -> RT_VERSION -> id 1 -> language 0x416 -> data entry -> VS_VERSIONINFO.
namespace pe {
// The PE header sits at 0x40, and its offset is stored at 0x3C. The optional header follows 24
// bytes later, at 0x58, after the 4-byte signature and the 20-byte file header.
constexpr qsizetype kHeader = 0x40;
constexpr qsizetype kOptional = kHeader + 24;
constexpr qsizetype kResources = 0x200; // file offset of the resource table
constexpr quint32 kResourcesRva = 0x1000;
constexpr qsizetype kTypeEntry = kResources + 16;
// Each directory is a 16-byte header followed by one 8-byte entry. The type entry is at +0x10, the
// name directory at +0x18 with its entry at +0x28, the language directory at +0x30 with its entry
// at +0x40, the data entry at +0x48 and the version block at +0x58.
constexpr qsizetype kNameDirectory = kResources + 0x18;
constexpr qsizetype kNameEntry = kNameDirectory + 16;
constexpr qsizetype kLanguageDirectory = kResources + 0x30;
constexpr qsizetype kLanguageEntry = kLanguageDirectory + 16;
constexpr qsizetype kDataEntry = kResources + 0x48;
constexpr qsizetype kVersionInfo = kResources + 0x58;
// The block's 6 header bytes plus the 32-byte key (15 UTF-16 units and a terminator) reach +38, so
// the fixed information starts at the next 4-byte boundary, +40.
constexpr qsizetype kFixedInfo = kVersionInfo + 40;

// The optional header is 224 bytes for PE32 and 240 for PE32+, so the single section header starts
// at 0x138 or 0x148.
qsizetype sectionTable(bool plus) {
    return kOptional + (plus ? 240 : 224);
}

// Builds a 0x400-byte image whose only section maps addresses 0x1000 to 0x11FF onto file offsets
// 0x200 to 0x3FF. The data entry's address 0x1058 therefore lands at file offset 0x258, which is
// kVersionInfo; most and least become the two file version words.
QByteArray image(bool plus, quint32 most, quint32 least) {
    QByteArray bytes(0x400, '\0');
    bytes.replace(0, 2, "MZ");
    put(bytes, 0x3C, kHeader, 4);
    bytes.replace(kHeader, 4, QByteArray("PE\0\0", 4));
    put(bytes, kHeader + 4, plus ? 0x8664 : 0x14C, 2);
    put(bytes, kHeader + 6, 1, 2);
    put(bytes, kHeader + 20, plus ? 240 : 224, 2);
    put(bytes, kOptional, plus ? 0x20B : 0x10B, 2);
    // Data directories start 96 bytes (PE32) or 112 bytes (PE32+) into the optional header. The
    // count just before them is set to 16, and directory 2, 16 bytes in, gives the resource
    // table's address 0x1000 and size 0x200.
    const qsizetype directories = kOptional + (plus ? 112 : 96);
    put(bytes, directories - 4, 16, 4);
    put(bytes, directories + 16, kResourcesRva, 4);
    put(bytes, directories + 20, 0x200, 4);
    const qsizetype section = sectionTable(plus);
    bytes.replace(section, 5, ".rsrc");
    put(bytes, section + 8, 0x200, 4);
    put(bytes, section + 12, kResourcesRva, 4);
    put(bytes, section + 16, 0x200, 4);
    put(bytes, section + 20, kResources, 4);
    // Each directory has one id entry, counted at +14; the named-entry count at +12 stays zero.
    put(bytes, kResources + 14, 1, 2);
    put(bytes, kTypeEntry, 16, 4);
    // With the high bit set, the entry leads to a subdirectory at the low bits' offset from the
    // table start, here 0x18. The language entry below lacks that bit, so its offset names a data
    // entry instead.
    put(bytes, kTypeEntry + 4, 0x80000018, 4);
    put(bytes, kNameDirectory + 14, 1, 2);
    put(bytes, kNameEntry, 1, 4);
    put(bytes, kNameEntry + 4, 0x80000030, 4);
    put(bytes, kLanguageDirectory + 14, 1, 2);
    put(bytes, kLanguageEntry, 0x416, 4);
    put(bytes, kLanguageEntry + 4, 0x48, 4);
    put(bytes, kDataEntry, kResourcesRva + 0x58, 4);
    put(bytes, kDataEntry + 4, 92, 4);
    // wLength 92 is the 40 bytes before the fixed information plus its 52 bytes, and wValueLength
    // is those 52.
    put(bytes, kVersionInfo, 92, 2);
    put(bytes, kVersionInfo + 2, 52, 2);
    const char16_t key[] = u"VS_VERSION_INFO";
    // std::size counts the terminator, so 16 code units are written.
    for (qsizetype i = 0; i < qsizetype(std::size(key)); ++i)
        put(bytes, kVersionInfo + 6 + 2 * i, key[i], 2);
    put(bytes, kFixedInfo, 0xFEEF04BD, 4);
    // Each 32-bit word holds two version parts, high half first: 0x00080001 and 0x00020003 read as
    // 8.1.2.3.
    put(bytes, kFixedInfo + 8, most, 4);
    put(bytes, kFixedInfo + 12, least, 4);
    put(bytes, kFixedInfo + 16, 0x00090009, 4); // product version, never read
    return bytes;
}
} // namespace pe

// An ELF program header table with one PT_NOTE segment holding one note.
QByteArray elfImage(bool wide, bool bigEndian, const QByteArray& owner, quint32 type) {
    // A 64-bit (wide) ELF has a 64-byte header and 56-byte program header entries; a 32-bit one
    // has 52 and 32. The note starts right after the single entry, at 120 or 84.
    const qsizetype header = wide ? 64 : 52;
    const qsizetype entry = wide ? 56 : 32;
    const qsizetype note = header + entry;
    // Rounds the owner name up to 4 bytes, so the 5-byte owner takes 8.
    const qsizetype ownerPadded = (owner.size() + 3) / 4 * 4;
    // Holds the 12-byte note header, the padded owner and the 8-byte descriptor, so the segment
    // ends exactly at the buffer's end.
    QByteArray bytes(note + 12 + ownerPadded + 8, '\0');
    bytes.replace(0, 4,
                  "\x7F"
                  "ELF");
    // Identification bytes: class 2 is 64-bit, and encoding 2 is big-endian.
    bytes[4] = wide ? 2 : 1;
    bytes[5] = bigEndian ? 2 : 1;
    // Program header table offset, entry size and entry count (1), each at the position its class
    // uses.
    put(bytes, wide ? 32 : 28, header, wide ? 8 : 4, bigEndian);
    put(bytes, wide ? 54 : 42, entry, 2, bigEndian);
    put(bytes, wide ? 56 : 44, 1, 2, bigEndian);
    // The entry's type 4 marks the note segment. Its offset is the note, its file size covers the
    // rest of the buffer, and its alignment is 4.
    put(bytes, header, 4, 4, bigEndian);
    put(bytes, header + (wide ? 8 : 4), note, wide ? 8 : 4, bigEndian);
    put(bytes, header + (wide ? 32 : 16), bytes.size() - note, wide ? 8 : 4, bigEndian);
    put(bytes, header + (wide ? 48 : 28), 4, wide ? 8 : 4, bigEndian);
    put(bytes, note, owner.size(), 4, bigEndian);
    put(bytes, note + 4, 8, 4, bigEndian);
    put(bytes, note + 8, type, 4, bigEndian);
    bytes.replace(note + 12, owner.size(), owner);
    // The descriptor's two words, split into halves as in PE, give 8.0.3.11.
    put(bytes, note + 12 + ownerPadded, 0x00080000, 4, bigEndian);
    put(bytes, note + 16 + ownerPadded, 0x0003000B, 4, bigEndian);
    return bytes;
}

// The owner includes its terminating NUL, 5 bytes in all.
const QByteArray kOurOwner("VELT\0", 5);

// Gives the version text, or "0" when the reader finds none, the same answer VersaoArquivo gives.
QString versionText(const QByteArray& image) {
    const auto version = core::readImageVersion(image);
    return version ? version->text() : QStringLiteral("0");
}

// --- Real files ---

TEST(VersaoArquivo, ReadsTheFileVersionOfRealWindowsFiles) {
    // modulo32.exe has the product version 9.9.9.9, which is never used.
    EXPECT_EQ(core::VersaoArquivo(kFixtures + QStringLiteral("modulo32.exe")), u"8.1.2.3");
    EXPECT_EQ(core::VersaoArquivo(kFixtures + QStringLiteral("modulo64.dll")), u"1.0.12.5");
    EXPECT_EQ(core::VersaoArquivo(kFixtures + QStringLiteral("semversao.exe")), u"0");
}

TEST(VersaoArquivo, ReadsTheVersionNoteOfOurOwnProgramsOnly) {
    // The test run must set ATUALIZADOR_BIN to the built updater, whose note must carry the
    // project version.
    EXPECT_EQ(core::VersaoArquivo(qEnvironmentVariable("ATUALIZADOR_BIN")),
              QStringLiteral(VELT_PROJECT_VERSION));
    // This test program is an ELF file without our note.
    EXPECT_EQ(core::VersaoArquivo(QStringLiteral("/proc/self/exe")), u"0");
}

TEST(VersaoArquivo, GivesZeroForWhatIsNotAnExecutable) {
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("texto.exe"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Starts with the PE magic but holds no header after it.
    file.write("MZ not really a program");
    file.close();
    const QString empty = folder.filePath(QStringLiteral("vazio.dll"));
    // Opening write-only creates a zero-length file, and the temporary QFile closes it at once.
    QFile(empty).open(QIODevice::WriteOnly);
    // A pipe must not be waited on.
    const QString pipe = folder.filePath(QStringLiteral("fila.exe"));
    // mkfifo makes this test need a POSIX system.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // A fake MZ file, an empty file, a pipe, a folder and a missing path must each give "0".
    for (const QString& path :
         {text, empty, pipe, folder.path(), folder.filePath(QStringLiteral("nao_existe.exe"))})
        EXPECT_EQ(core::VersaoArquivo(path), u"0") << path.toStdString();
}

// --- Built images: the format paths and the hostile cases ---

TEST(VersionReader, ReadsBothPeFormatsAndBothElfClassesAndByteOrders) {
    EXPECT_EQ(versionText(pe::image(false, 0x00080001, 0x00020003)), u"8.1.2.3");
    // All bits set give 65535 for each non-zero half, and the zero high half of least gives the 0.
    EXPECT_EQ(versionText(pe::image(true, 0xFFFFFFFF, 0x0000FFFF)), u"65535.65535.0.65535");
    // A 64-bit little-endian image and a 32-bit big-endian image carry the same note and must read
    // alike.
    EXPECT_EQ(versionText(elfImage(true, false, kOurOwner, 1)), u"8.0.3.11");
    EXPECT_EQ(versionText(elfImage(false, true, kOurOwner, 1)), u"8.0.3.11");
}

TEST(VersionReader, GivesNoVersionForOtherElfNotes) {
    // Another owner, another note type (3) and an owner that only starts with ours must each be
    // ignored.
    EXPECT_EQ(versionText(elfImage(true, false, QByteArray("GNU\0", 4), 1)), u"0");
    EXPECT_EQ(versionText(elfImage(true, false, kOurOwner, 3)), u"0");
    EXPECT_EQ(versionText(elfImage(true, false, QByteArray("VELTX\0", 6), 1)), u"0");
}

// damage changes one field of a valid image, knowing whether that image is PE32+.
struct HostileCase {
    const char* what;
    std::function<void(QByteArray&, bool plus)> damage;
};

class HostilePe : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePe, GivesNoVersionWithoutReadingOutside) {
    // Each damage hits a fresh PE32 and a fresh PE32+ image, since several damaged fields sit at
    // offsets that depend on the format.
    for (const bool plus : {false, true}) {
        QByteArray image = pe::image(plus, 0x00010002, 0x00030004);
        GetParam().damage(image, plus);
        // A copy of exactly the image's size: any read past it is caught by
        // the sanitizers of the fuzzing build and shows as garbage here.
        const QByteArray exact(image.constData(), image.size());
        EXPECT_EQ(versionText(exact), u"0") << (plus ? "PE32+" : "PE32");
    }
}

// Test names use the case index, because gtest names can't hold the spaces in what.
INSTANTIATE_TEST_SUITE_P(
    Damage, HostilePe,
    testing::Values(HostileCase{"header offset past the end",
                                [](QByteArray& b, bool) {
                                    put(b, 0x3C, 0xFFFFFFF0, 4);
                                }},
                    HostileCase{"optional header magic unknown",
                                [](QByteArray& b, bool) {
                                    put(b, pe::kOptional, 0x107, 2);
                                }},
                    HostileCase{"too few data directories",
                                [](QByteArray& b, bool plus) {
                                    // Sets the directory count to 2, so directory 2, the resource
                                    // table, lies beyond the declared ones.
                                    put(b, pe::kOptional + (plus ? 108 : 92), 2, 4);
                                }},
                    HostileCase{"65535 sections",
                                [](QByteArray& b, bool) {
                                    // 65535 section headers of 40 bytes each would reach far past
                                    // the 0x400-byte image.
                                    put(b, pe::kHeader + 6, 0xFFFF, 2);
                                }},
                    HostileCase{"resource table outside every section",
                                [](QByteArray& b, bool plus) {
                                    // The section now covers 0x5000 to 0x51FF, so no section holds
                                    // the resource address 0x1000.
                                    put(b, pe::sectionTable(plus) + 12, 0x5000, 4);
                                }},
                    HostileCase{"section raw data past the end",
                                [](QByteArray& b, bool plus) {
                                    put(b, pe::sectionTable(plus) + 20, 0xFFFFFF00, 4);
                                }},
                    HostileCase{"131070 directory entries",
                                [](QByteArray& b, bool) {
                                    // The 32-bit write sets both the named and the id entry counts
                                    // to 65535, 131070 entries in all.
                                    put(b, pe::kResources + 12, 0xFFFFFFFF, 4);
                                }},
                    HostileCase{"type directory points back at the root",
                                [](QByteArray& b, bool) {
                                    // Offset 0 with the subdirectory bit leads the type entry back
                                    // to the root, a loop the reader must not follow forever.
                                    put(b, pe::kTypeEntry + 4, 0x80000000, 4);
                                }},
                    HostileCase{"language directory points at itself",
                                [](QByteArray& b, bool) {
                                    // Offset 0x30 is the language directory that holds this very
                                    // entry.
                                    put(b, pe::kLanguageEntry + 4, 0x80000030, 4);
                                }},
                    HostileCase{"subdirectory offset past the table",
                                [](QByteArray& b, bool) {
                                    put(b, pe::kNameEntry + 4, 0xFFFFFFF0, 4);
                                }},
                    HostileCase{"version resource under id 2, not 1",
                                [](QByteArray& b, bool) {
                                    put(b, pe::kNameEntry, 2, 4);
                                }},
                    HostileCase{"data entry size that overflows",
                                [](QByteArray& b, bool) {
                                    // The data starts 0x1F0 into the section, 16 bytes before its
                                    // end. Its size of 0xFFFFFFFF makes start plus size exceed 32
                                    // bits.
                                    put(b, pe::kDataEntry, pe::kResourcesRva + 0x1F0, 4);
                                    put(b, pe::kDataEntry + 4, 0xFFFFFFFF, 4);
                                }},
                    HostileCase{"data address outside every section",
                                [](QByteArray& b, bool) {
                                    put(b, pe::kDataEntry, 0xFFFFFFF0, 4);
                                }},
                    HostileCase{"resource shorter than the fixed information",
                                [](QByteArray& b, bool) {
                                    // 60 bytes still cover the file version words at +48 to +55,
                                    // so "0" is only given because the whole 52-byte fixed
                                    // information, up to +92, must fit.
                                    put(b, pe::kDataEntry + 4, 60, 4);
                                }},
                    HostileCase{"wrong key",
                                [](QByteArray& b, bool) {
                                    put(b, pe::kVersionInfo + 6, 'X', 2);
                                }},
                    HostileCase{"wrong signature",
                                [](QByteArray& b, bool) {
                                    put(b, pe::kFixedInfo, 0xFEEF04BE, 4);
                                }}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::to_string(info.index); });

// Every prefix of each valid image is read. A version is not required to be missing for every
// prefix, but any version found must be the whole image's.
TEST(VersionReader, GivesNoVersionForEveryCutOfAValidImage) {
    const QByteArray images[] = {pe::image(false, 0x00010002, 0x00030004),
                                 elfImage(true, false, kOurOwner, 1),
                                 elfImage(false, true, kOurOwner, 1)};
    for (const QByteArray& image : images) {
        for (qsizetype length = 0; length < image.size(); ++length) {
            const QByteArray cut(image.constData(), length);
            const auto version = core::readImageVersion(cut);
            if (version) {
                EXPECT_EQ(version->text(), versionText(image)) << length;
            }
        }
    }
}

TEST(VersionReader, GivesNoVersionForHostileElfNotes) {
    QByteArray hugeName = elfImage(true, false, kOurOwner, 1);
    // 64 + 56 is the note of a 64-bit image; this sets its owner length to 0xFFFFFFFF, and the
    // next write sets its descriptor length to 0xFFFFFFF0.
    put(hugeName, 64 + 56, 0xFFFFFFFF, 4);
    QByteArray hugeDescription = elfImage(true, false, kOurOwner, 1);
    put(hugeDescription, 64 + 56 + 4, 0xFFFFFFF0, 4);
    QByteArray hugeTable = elfImage(true, false, kOurOwner, 1);
    // An entry size and an entry count of 65535 each describe a table of about 4 GiB.
    put(hugeTable, 54, 0xFFFF, 2);
    put(hugeTable, 56, 0xFFFF, 2);
    QByteArray segmentPastEnd = elfImage(false, true, kOurOwner, 1);
    // In the 32-bit big-endian image, 52 + 4 is the segment's file offset.
    put(segmentPastEnd, 52 + 4, 0xFFFFFFF0, 4, true);
    QByteArray shortEntries = elfImage(true, false, kOurOwner, 1);
    // Entries of 8 bytes, shorter than the 56 bytes a 64-bit entry needs.
    put(shortEntries, 54, 8, 2);
    for (const QByteArray& image :
         {hugeName, hugeDescription, hugeTable, segmentPastEnd, shortEntries})
        EXPECT_EQ(versionText(image), u"0");
}

} // namespace
