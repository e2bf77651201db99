/*
 * Checks that core::IniFile reads the way the profile functions do and writes by its own rules.
 * When reading, sections and keys match without regard to case, keys and values are trimmed,
 * quotes are stripped, the first of two duplicate keys wins, and a file is taken as ANSI unless it
 * carries a UTF-8 mark and is valid UTF-8. When writing, only the key's line changes and lines end
 * in CRLF. New keys go to the end of their section and new sections to the end of the file. Saving
 * an unchanged value leaves the file untouched, and each save replaces the whole file at once.
 * Anything that is not a small text file is refused with an error naming it.
 */
#include "core/settings/IniFile.h"

#include "core/support/Error.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using testing_support::fileBytes;
using testing_support::writeFileBytes;

using core::IniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    testing_support::TestEnvironment env;
    // Each test gets its own folder from TestEnvironment, and the file does not exist until a test
    // writes it.
    QString path = env.path(QStringLiteral("teste.ini"));
};

TEST_F(IniFileTest, ReadsLikeTheProfileFunctions) {
    env.writeAnsiFile(path, QStringLiteral("; comentário\n"
                                           "[Local]\n"
                                           "  Caminho  =   C:\\VELT_8\\EXE\\   \n"
                                           "ASPAS=\"  com brancos  \"\n"
                                           ";TIPO=9\n"
                                           "TIPO=2\n"
                                           "TIPO=3\n"
                                           "sem igual\n"
                                           "ACENTO=Descrição\n"
                                           "[outra]\n"
                                           "TIPO=7\n"));
    const IniFile ini(path);
    // Section and key match without regard to case. The spaces around both the key and the value
    // are dropped, while the backslashes stay.
    EXPECT_EQ(ini.readString(QStringLiteral("LOCAL"), QStringLiteral("CAMINHO")),
              QStringLiteral("C:\\VELT_8\\EXE\\"));
    // The quotes are removed, but the spaces inside them are kept.
    EXPECT_EQ(ini.readString(QStringLiteral("local"), QStringLiteral("aspas")),
              QStringLiteral("  com brancos  "));
    // The commented ";TIPO" and the line without "=" are skipped. Of the two TIPO lines the first
    // wins, and [outra] keeps its own TIPO.
    EXPECT_EQ(ini.readString(QStringLiteral("LOCAL"), QStringLiteral("TIPO")), QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("OUTRA"), QStringLiteral("TIPO")), QStringLiteral("7"));
    // The file was written as ANSI and reads back as the same text.
    EXPECT_EQ(ini.readString(QStringLiteral("LOCAL"), QStringLiteral("ACENTO")),
              QStringLiteral("Descrição"));
    // A missing key returns the default that was passed in.
    EXPECT_EQ(ini.readString(QStringLiteral("LOCAL"), QStringLiteral("FALTA"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("NADA"), QStringLiteral("TIPO")));
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsCreatedOnWrite) {
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")),
              QStringLiteral("d"));
    // The missing file is created with the section and key spelled as the caller gave them, and
    // with CRLF line endings.
    ini.writeString(QStringLiteral("LOCAL"), QStringLiteral("TIPO"), QStringLiteral("1"));
    EXPECT_EQ(fileBytes(path), QByteArray("[LOCAL]\r\nTIPO=1\r\n"));
}

TEST_F(IniFileTest, WriteChangesOnlyItsOwnLine) {
    env.writeAnsiFile(path, QStringLiteral("; cabeçalho\n"
                                           "[VELT]\n"
                                           "Ano=2024\n"
                                           "\n"
                                           "[COFIG]\n"
                                           "; agenda\n"
                                           "Download_Semana=SEG;\n"
                                           "Outra=valor\n"
                                           "\n"
                                           "[FIM]\n"
                                           "x=1\n"));
    IniFile ini(path);
    // Replacing an existing key rewrites its line with the key spelled as the caller gave it, so
    // Download_Semana becomes DOWNLOAD_SEMANA. The comments and the other keys stay.
    ini.writeString(QStringLiteral("cofig"), QStringLiteral("DOWNLOAD_SEMANA"),
                    QStringLiteral("TER;"));
    // A new key goes after the last line of its section, before the blank line that closes it.
    ini.writeString(QStringLiteral("COFIG"), QStringLiteral("Download_Hora"),
                    QStringLiteral("08:00;"));
    // A new section is appended at the end of the file, and its value is encoded as ANSI single
    // bytes.
    ini.writeString(QStringLiteral("NOVA"), QStringLiteral("Chave"), QStringLiteral("ação"));

    // Lines that were read with LF only come back ending in CRLF.
    EXPECT_EQ(fileBytes(path), QByteArray("; cabe\xe7"
                                          "alho\r\n"
                                          "[VELT]\r\n"
                                          "Ano=2024\r\n"
                                          "\r\n"
                                          "[COFIG]\r\n"
                                          "; agenda\r\n"
                                          "DOWNLOAD_SEMANA=TER;\r\n"
                                          "Outra=valor\r\n"
                                          "Download_Hora=08:00;\r\n"
                                          "\r\n"
                                          "[FIM]\r\n"
                                          "x=1\r\n"
                                          "[NOVA]\r\n"
                                          "Chave=a\xe7\xe3o\r\n"));
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("COFIG"), QStringLiteral("download_semana")),
              QStringLiteral("TER;"));
}

TEST_F(IniFileTest, WindowsCharactersOutsideLatin1RoundTrip) {
    // Characters outside Latin-1 but inside Windows-1252 (the euro sign, curly quotes and the em
    // dash) are written as single bytes and read back unchanged.
    IniFile(path).writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("€ “x” —"));
    EXPECT_EQ(fileBytes(path), QByteArray("[S]\r\nK=\x80 \x93x\x94 \x97\r\n"));
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("S"), QStringLiteral("K")),
              QStringLiteral("€ “x” —"));
}

TEST_F(IniFileTest, LineEndingsAndTheUtf8MarkReadAlike) {
    // The same keys come in four forms: CRLF, LF, UTF-8 with its mark, and a mark followed by ANSI
    // bytes. Those last bytes are not valid UTF-8, so they are read as ANSI.
    const QByteArray keys = "[VELT]\r\nAno=2024\r\nCidade=S\xe3o Jos\xe9\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* city;
    } cases[] = {
        {"CRLF", keys, "São José"},
        {"LF", QByteArray(keys).replace("\r\n", "\n"), "São José"},
        {"marca UTF-8", "\xEF\xBB\xBF[VELT]\r\nAno=2024\r\nCidade=S\xC3\xA3o Jos\xC3\xA9\r\n",
         "São José"},
        // Marked, then extended in ANSI by another program: read as ANSI.
        {"marca e ANSI", "\xEF\xBB\xBF" + keys, "São José"},
    };
    for (const auto& c : cases) {
        writeFileBytes(path, c.bytes);
        const IniFile ini(path);
        EXPECT_EQ(ini.readString(QStringLiteral("VELT"), QStringLiteral("Ano")),
                  QStringLiteral("2024"))
            << c.name;
        EXPECT_EQ(ini.readString(QStringLiteral("VELT"), QStringLiteral("Cidade")),
                  QString::fromUtf8(c.city))
            << c.name;
    }
}

TEST_F(IniFileTest, RewriteKeepsTheUtf8MarkAndEveryByteItDidNotChange) {
    const QByteArray mark = "\xEF\xBB\xBF";
    // A marked UTF-8 file. The rewrite has to keep the mark, leave the other key's UTF-8 bytes
    // alone, and encode the new value in UTF-8 too.
    writeFileBytes(path, mark + "[LOCAL]\r\nCAMINHO=C:\\S\xC3\xA3o\\\r\nTIPO=0\r\n");
    IniFile(path).writeString(QStringLiteral("LOCAL"), QStringLiteral("TIPO"), QStringLiteral("2"));
    IniFile(path).writeString(QStringLiteral("LOCAL"), QStringLiteral("DEFINICAO"),
                              QStringLiteral("D:\\Tabelas Públicas\\"));
    EXPECT_EQ(fileBytes(path), mark + "[LOCAL]\r\nCAMINHO=C:\\S\xC3\xA3o\\\r\nTIPO=2\r\n"
                                      "DEFINICAO=D:\\Tabelas P\xC3\xBA"
                                      "blicas\\\r\n");

    // A marked file with ANSI text stays ANSI: its bytes come back as they were.
    const QByteArray mixed = mark + "[VELT]\r\nNome=Jo\xe3o\r\n";
    // The mark is present but the text is ANSI, so the file is treated as ANSI and the new key is
    // appended in that encoding.
    writeFileBytes(path, mixed);
    IniFile(path).writeString(QStringLiteral("VELT"), QStringLiteral("Ano"),
                              QStringLiteral("2024"));
    EXPECT_EQ(fileBytes(path), mixed + "Ano=2024\r\n");
}

TEST_F(IniFileTest, WhatIsNotASmallTextFileIsRefusedNamingTheFile) {
    // Construction must throw core::Error with a message that begins with the read failure and the
    // path. The file, folder or link is then removed, so each case starts on an empty path.
    const auto refused = [this](const char* name) {
        try {
            IniFile ini(path);
            ADD_FAILURE() << name << " was read";
        } catch (const core::Error& error) {
            EXPECT_TRUE(error.message().startsWith(
                QStringLiteral("Não foi possível ler o arquivo ") + path))
                << name << ": " << error.what();
        }
        QFile::remove(path);
        QDir(path).removeRecursively();
    };

    // UTF-16 is refused whether it has a little-endian mark, a big-endian mark, or no mark at all
    // with zero bytes between the characters.
    writeFileBytes(path, QByteArray("\xFF\xFE[\0V\0E\0L\0T\0]\0\r\0\n\0", 18));
    refused("UTF-16LE");
    writeFileBytes(path, QByteArray("\xFE\xFF\0[\0V\0]", 8));
    refused("UTF-16BE");
    writeFileBytes(path, QByteArray("[\0V\0]\0\r\0\n\0A\0=\0"
                                    "1\0",
                                    18));
    refused("UTF-16 sem marca");
    // A file whose lines end in carriage returns alone is refused, not read as one long line.
    writeFileBytes(path, "[VELT]\rAno=2024\rServidor=srv\r");
    refused("só CR");
    // One byte more than 1 MiB is too big.
    writeFileBytes(path, QByteArray(1024 * 1024 + 1, 'x'));
    refused("grande");
    // A folder sits at the path.
    QDir().mkpath(path);
    refused("pasta");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    refused("FIFO"); // a blocking open would never return here
    // A link to a device whose reads never end has to be refused, not read until memory runs out.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    refused("/dev/zero");
}

// Saving what the file already holds neither replaces it nor waits for the
// disk; a value written in another form is written again.
TEST_F(IniFileTest, AWriteThatChangesNothingLeavesTheFileAlone) {
    // TIPO is stored with spaces around "=", so writing the same value counts as a change of form.
    writeFileBytes(path, "[LOCAL]\r\nESTADO=SP\r\nTIPO = 1\r\n");
    // The inode shows whether the file was replaced by a new one or left in place.
    const auto inode = [this] {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_ino;
    };
    const ino_t before = inode();
    IniFile(path).writeString(QStringLiteral("local"), QStringLiteral("ESTADO"),
                              QStringLiteral("SP"));
    // The same value in the same form, so the file is not rewritten.
    EXPECT_EQ(inode(), before);
    IniFile(path).writeString(QStringLiteral("LOCAL"), QStringLiteral("TIPO"), QStringLiteral("1"));
    // The same value written in another form, so the file is replaced, gets a new inode, and its
    // line takes the form key=value.
    EXPECT_NE(inode(), before);
    EXPECT_EQ(fileBytes(path), "[LOCAL]\r\nESTADO=SP\r\nTIPO=1\r\n");
}

TEST_F(IniFileTest, SeveralKeysAreWrittenInOneReplacement) {
    // Two programs saving at once, and a third reading meanwhile: every
    // reading sees one whole save, never a mixture or a partial file.
    const QList<std::pair<QString, QString>> first = {
        {QStringLiteral("TIPO"), QStringLiteral("1")},
        {QStringLiteral("ACELERADOR"), QStringLiteral("1")},
        {QStringLiteral("PASSIVE_FTP"), QStringLiteral("1")}};
    const QList<std::pair<QString, QString>> second = {
        {QStringLiteral("TIPO"), QStringLiteral("2")},
        {QStringLiteral("ACELERADOR"), QStringLiteral("2")},
        {QStringLiteral("PASSIVE_FTP"), QStringLiteral("2")}};
    // The file starts consistent, so an empty value can only come from a partial or missing file.
    IniFile(path).writeStrings(QStringLiteral("LOCAL"), first);

    // Both are shared with the reader thread. mixtures counts the reads where the three keys
    // disagree or TIPO is empty.
    std::atomic<bool> saving = true;
    std::atomic<int> mixtures = 0;
    std::thread reader([&] {
        while (saving) {
            const IniFile ini(path);
            const auto value = [&ini](const QString& key) {
                return ini.readString(QStringLiteral("LOCAL"), key);
            };
            // Keys that differ mean the reader saw parts of two saves, and an empty TIPO means it
            // found no complete file.
            if (value(QStringLiteral("TIPO")) != value(QStringLiteral("ACELERADOR")) ||
                value(QStringLiteral("TIPO")) != value(QStringLiteral("PASSIVE_FTP")) ||
                value(QStringLiteral("TIPO")).isEmpty())
                ++mixtures;
        }
    });
    const auto save = [this](const QList<std::pair<QString, QString>>& entries) {
        // Two threads each save their own set 200 times at the same time as the other.
        for (int i = 0; i < 200; ++i)
            IniFile(path).writeStrings(QStringLiteral("LOCAL"), entries);
    };
    std::thread a(save, first);
    std::thread b(save, second);
    a.join();
    b.join();
    saving = false;
    reader.join();

    EXPECT_EQ(mixtures, 0);
    // Only the INI remains, so no temporary file from the replacements is left behind.
    EXPECT_EQ(QDir(env.path(QString())).entryList(QDir::Files), QStringList{"teste.ini"});
}

} // namespace
