/*
 * Checks the INI reader and writer against files written in single-byte ANSI. Reads match sections
 * and keys ignoring case, trim padding, strip quotes, skip comments, take the first of duplicate
 * keys and return defaults for missing keys or files. Writes change one line, insert new keys or
 * sections, and keep comments, blank lines and the rest of the file, writing CRLF endings.
 */
#include "core/shell/IniFile.h"

#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

using testing_support::fileBytes;

using core::IniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    testing_support::TestEnvironment env;
    // Initialised from env, which is declared just above and so is built first.
    QString path = env.path(QStringLiteral("teste.ini"));
};

TEST_F(IniFileTest, ReadsLikeTheProfileFunctions) {
    // The text holds a comment before any section, padded key and value, a quoted value with inner
    // spaces, a commented-out TIPO, two live TIPO lines and a line without an equals sign.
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
    EXPECT_EQ(ini.readString(QStringLiteral("LOCAL"), QStringLiteral("CAMINHO")),
              QStringLiteral("C:\\VELT_8\\EXE\\"));
    EXPECT_EQ(ini.readString(QStringLiteral("local"), QStringLiteral("aspas")),
              QStringLiteral("  com brancos  "));
    // The commented line is skipped, and of the two TIPO lines the first, 2, is returned.
    EXPECT_EQ(ini.readString(QStringLiteral("LOCAL"), QStringLiteral("TIPO")), QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("OUTRA"), QStringLiteral("TIPO")), QStringLiteral("7"));
    EXPECT_EQ(ini.readString(QStringLiteral("LOCAL"), QStringLiteral("ACENTO")),
              QStringLiteral("Descrição"));
    EXPECT_EQ(ini.readString(QStringLiteral("LOCAL"), QStringLiteral("FALTA"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("NADA"), QStringLiteral("TIPO")));
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsCreatedOnWrite) {
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")),
              QStringLiteral("d"));
    ini.writeString(QStringLiteral("LOCAL"), QStringLiteral("TIPO"), QStringLiteral("1"));
    // The missing file reads as empty, and the write creates it with the section header, then the
    // key, each line ending in CRLF.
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
    // Section and key are matched ignoring case, and the existing line is rewritten in the
    // caller's spelling of the key.
    ini.writeString(QStringLiteral("cofig"), QStringLiteral("DOWNLOAD_SEMANA"),
                    QStringLiteral("TER;"));
    // A key new to an existing section goes after that section's last key, before the blank line
    // that ends it.
    ini.writeString(QStringLiteral("COFIG"), QStringLiteral("Download_Hora"),
                    QStringLiteral("08:00;"));
    // An unknown section is appended at the end of the file, with its key.
    ini.writeString(QStringLiteral("NOVA"), QStringLiteral("Chave"), QStringLiteral("ação"));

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
    IniFile(path).writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("€ “x” —"));
    // Characters outside Latin-1, such as the euro sign and curly quotes, are written as single
    // Windows code-page bytes and read back as the same text.
    EXPECT_EQ(fileBytes(path), QByteArray("[S]\r\nK=\x80 \x93x\x94 \x97\r\n"));
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("S"), QStringLiteral("K")),
              QStringLiteral("€ “x” —"));
}

} // namespace
