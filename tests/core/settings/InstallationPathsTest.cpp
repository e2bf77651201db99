/*
 * Checks how core::InstallationPaths turns short codes into folders and files, and where it finds
 * its INI. CaminhoSistema reads the year and server keys from the INI's section again for each
 * code. It then builds the path either in the server form, where data paths carry a "server:"
 * prefix, or in the local form, built from the database folder alone. It creates some folders
 * along the way and throws core::Error or core::ConversionError naming the key or code at fault.
 * LocalizaIni returns the program folder, or in per-user mode a folder under APPDATA that holds a
 * copy of the INI made once. installationRoot cuts a path after its installation marker.
 */
#include "core/settings/InstallationPaths.h"

#include "core/support/Error.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using core::InstallationPaths;

namespace {

class InstallationPathsTest : public ::testing::Test {
protected:
    void writeVeltIni(const QString& keys) {
        // Replaces the INI in the program folder with one section holding keys. resolve sees each
        // rewrite, which the tests that rewrite between calls rely on.
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\n") + keys);
    }

    QString resolve(const QString& code) { return paths.CaminhoSistema(code); }

    testing_support::TestEnvironment env;
    InstallationPaths paths{env};
};

// The marker matches without regard to case at its first place, even inside a longer name. What
// comes before it is kept, the marker is put in upper case, and the rest is dropped. A path
// without the marker comes back unchanged.
TEST(InstallationRootTest, CutsAfterTheFirstMarkerInUpperCase) {
    EXPECT_EQ(InstallationPaths::installationRoot(QStringLiteral("c:\\velt_8\\arq\\")),
              QStringLiteral("c:\\VELT_8"));
    EXPECT_EQ(InstallationPaths::installationRoot(QStringLiteral("/a/Velt_8x/velt_8/")),
              QStringLiteral("/a/VELT_8"));
    EXPECT_EQ(InstallationPaths::installationRoot(QStringLiteral("/dados/")),
              QStringLiteral("/dados/"));
}

TEST_F(InstallationPathsTest, ServerFormOnALinuxServer) {
    // Diretorio_Servidor is a real folder, so the codes that create subfolders can do so.
    const QString dir = env.path(QStringLiteral("inst/velt_8/"));
    QDir().mkpath(dir);
    writeVeltIni(QStringLiteral("Ano=2024\nServidor=srv\nSO_Servidor=LINUX\n"
                                "Caminho_Base_Dados=/dados/velt_8/\nServidorFOTOS=fotosrv\n"
                                "Caminho_Base_Fotos=/fotos/\nDiretorio_Servidor=") +
                 dir + QLatin1Char('\n'));
    // The installation root of Diretorio_Servidor, with the marker in upper case.
    const QString root = env.path(QStringLiteral("inst/VELT_8/"));
    // B builds server, colon, Caminho_Base_Dados, then ARQ and the year, and D builds the same
    // under Diretorio_Servidor. A K after B drops the server prefix. A alone goes one year back
    // and S one year forward. A count before or after the letter goes back (B3A and BS2), a
    // negative count goes forward (DA-1), and letters after it are ignored. Codes match without
    // regard to case, and an unknown code gives an empty string.
    const std::pair<const char*, QString> cases[] = {
        {"B", QStringLiteral("srv:/dados/velt_8/ARQ2024/")},
        {"b", QStringLiteral("srv:/dados/velt_8/ARQ2024/")},
        {"TB", QStringLiteral("srv:/dados/VELT_8/TABDEF/")},
        {"D", dir + QStringLiteral("ARQ2024/")},
        {"DA3", dir + QStringLiteral("ARQ2021/")},
        {"DA-1", dir + QStringLiteral("ARQ2025/")},
        {"DA", dir + QStringLiteral("ARQ2023/")},
        {"DS", dir + QStringLiteral("ARQ2025/")},
        {"BA", QStringLiteral("srv:/dados/velt_8/ARQ2023/")},
        {"BS2", QStringLiteral("srv:/dados/velt_8/ARQ2022/")},
        {"B3A", QStringLiteral("srv:/dados/velt_8/ARQ2021/")},
        {"B2AXYZ", QStringLiteral("srv:/dados/velt_8/ARQ2022/")},
        {"BF", QStringLiteral("fotosrv:/fotos/FOTOS/VELTFOTOS.FDB")},
        {"BKF", QStringLiteral("/fotos/FOTOS/VELTFOTOS.FDB")},
        {"DF", dir + QStringLiteral("FOTOS/")},
        {"BK", QStringLiteral("/dados/velt_8/ARQ2024/")},
        {"BKA", QStringLiteral("/dados/velt_8/ARQ2023/")},
        {"BKT", QStringLiteral("/dados/velt_8/ARQ2024/TEMP/")},
        {"AP", dir},
        {"EXE", root},
        {"TD", root + QStringLiteral("TABDEF/")},
        {"BKAD", dir + QStringLiteral("ARQ2024/BCK/")},
        {"BKAB", QStringLiteral("/dados/velt_8/ARQ2024/BCK/")},
        {"DE", dir + QStringLiteral("ARQ2024/EXPORTA/")},
        {"DI", dir + QStringLiteral("ARQ2024/IMPORTA/")},
        {"TPD", dir + QStringLiteral("ARQ2024/TEMP/")},
        {"RTM", dir + QStringLiteral("RTM/")},
        {"XYZ", QString()},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(resolve(QLatin1String(code)), expected) << code;

    // Resolving the codes above created these folders, and TABDEF sits under the upper-case root.
    for (const char* created :
         {"inst/VELT_8/TABDEF", "inst/velt_8/ARQ2024/BCK", "inst/velt_8/ARQ2024/EXPORTA",
          "inst/velt_8/ARQ2024/TEMP", "inst/velt_8/RTM"})
        EXPECT_TRUE(QFileInfo(env.path(QLatin1String(created))).isDir()) << created;
}

TEST_F(InstallationPathsTest, ServerFormSeparatorsAndDefaults) {
    writeVeltIni(
        QStringLiteral("Ano=2024\nServidor=srv\nSO_Servidor=linux\nServidorTABDEF=tab\n"
                       "Caminho_Base_Dados=d:\\velt_8\\\nCaminho_Base_Dados_TABDEF=e:\\base\\\n"
                       "ServidorFOTOS=f\nCaminho_Base_Fotos=/x/minhas.fdb \n"));
    // A lower-case operating system name means Windows: backslashes.
    EXPECT_EQ(resolve(QStringLiteral("B")), QStringLiteral("srv:d:\\velt_8\\ARQ2024\\"));
    // TB prefers ServidorTABDEF and Caminho_Base_Dados_TABDEF to the general keys.
    EXPECT_EQ(resolve(QStringLiteral("TB")), QStringLiteral("tab:e:\\base\\TABDEF\\"));
    // A Caminho_Base_Fotos that names a file is used trimmed and as it stands, with its forward
    // slashes and no FOTOS folder added.
    EXPECT_EQ(resolve(QStringLiteral("BF")), QStringLiteral("f:/x/minhas.fdb"));
}

TEST_F(InstallationPathsTest, LocalFormBuildsEverythingFromTheDatabaseFolder) {
    const QString base = env.path(QStringLiteral("dados/velt_8/"));
    QDir().mkpath(base + QStringLiteral("ARQ2024"));
    writeVeltIni(QStringLiteral("Ano=2024\nSO_Servidor=LINUX\nCaminho_Base_Dados=") + base +
                 QLatin1Char('\n'));
    const QString tabdef = env.path(QStringLiteral("dados/VELT_8/TABDEF/"));
    // Without Servidor the local form applies: the data codes, with or without K or D, all lead to
    // ARQ folders under Caminho_Base_Dados. TB, DS, BF and any unknown code all give the TABDEF
    // folder under the root.
    const std::pair<const char*, QString> cases[] = {
        {"B", base + QStringLiteral("ARQ2024/")},
        {"D", base + QStringLiteral("ARQ2024/")},
        {"BK", base + QStringLiteral("ARQ2024/")},
        {"DA3", base + QStringLiteral("ARQ2021/")},
        {"BA", base + QStringLiteral("ARQ2023/")},
        {"B4A", base + QStringLiteral("ARQ2020/")},
        {"AP", base},
        {"BKAD", base + QStringLiteral("ARQ2024/BCK/")},
        {"TPB", base + QStringLiteral("ARQ2024/TEMP/")},
        {"RTM", base + QStringLiteral("RTM/")},
        {"EXE", env.path(QStringLiteral("dados/VELT_8/"))},
        {"TD", tabdef},
        {"TB", tabdef},
        {"DS", tabdef},
        {"BF", tabdef},
        {"XYZ", tabdef},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(resolve(QLatin1String(code)), expected) << code;
    EXPECT_FALSE(QFileInfo::exists(tabdef)); // a local installation creates no TABDEF folder
    // BKAD still creates its BCK folder in the local form.
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("ARQ2024/BCK")).isDir());
}

TEST_F(InstallationPathsTest, FailuresReachTheCaller) {
    writeVeltIni(QStringLiteral("Ano=dois mil\nServidor=srv\nSO_Servidor=LINUX\n"
                                "Diretorio_Servidor=") +
                 env.path(QStringLiteral("nao/existe/")) + QLatin1Char('\n'));
    // Ano is not a number, so a code with a year offset throws ConversionError, while D below uses
    // the text as it is.
    EXPECT_THROW(resolve(QStringLiteral("DA")), core::ConversionError);
    EXPECT_EQ(resolve(QStringLiteral("D")), env.path(QStringLiteral("nao/existe/ARQdois mil/")));
    try {
        resolve(QStringLiteral("RTM")); // creates one level only: its parent is missing
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Não é possível criar o diretório: ") +
                                       env.path(QStringLiteral("nao/existe/RTM/")));
    }
}

// A key that a path is built from, missing or relative, would put the path
// at the root of the file system or below the working folder.
TEST_F(InstallationPathsTest, AFolderKeyWithoutACompleteFolderIsNamedInTheError) {
    // Each row gives the keys present, the code to resolve, and the key the error must name. Where
    // a fallback key exists, both keys are named.
    const struct {
        const char* keys;
        const char* code;
        const char* key;
    } cases[] = {
        {"SO_Servidor=LINUX\n", "TD", "Caminho_Base_Dados"},
        {"SO_Servidor=LINUX\nCaminho_Base_Dados=dados/velt_8/\n", "EXE", "Caminho_Base_Dados"},
        {"SO_Servidor=LINUX\nServidor=srv\nCaminho_Base_Dados=/dados/\n", "TD",
         "Diretorio_Servidor_TABDEF (ou Diretorio_Servidor)"},
        {"SO_Servidor=LINUX\nServidor=srv\nCaminho_Base_Dados=/dados/\n", "EXE",
         "Diretorio_Servidor"},
        {"SO_Servidor=LINUX\nServidor=srv\nDiretorio_Servidor=/velt/\n", "TB",
         "Caminho_Base_Dados_TABDEF (ou Caminho_Base_Dados)"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.keys);
        writeVeltIni(QString::fromLatin1(example.keys));
        try {
            resolve(QLatin1String(example.code));
            ADD_FAILURE() << "resolved";
        } catch (const core::Error& error) {
            EXPECT_TRUE(error.message().startsWith(
                QStringLiteral("A chave %1 da seção VELT de %2")
                    .arg(QLatin1String(example.key),
                         env.programFolder() + QStringLiteral("VELT.INI"))))
                << error.message().toStdString();
        }
    }
    // Nothing was created in the working folder, which a TABDEF built from a missing base would
    // have done.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("TABDEF")));
}

TEST_F(InstallationPathsTest, YearsOutsideFourDigitsAreRefused) {
    writeVeltIni(QStringLiteral("Ano=2024\nServidor=srv\nSO_Servidor=LINUX\n"
                                "Caminho_Base_Dados=/dados/\nDiretorio_Servidor=/inst/\n"));
    // Results outside 0 to 9999 are refused with the code in the message. DA-2147483648 and
    // DA2147483647 overflow the count, BS-8000 and DS-7976 go past 9999, and BA2025 goes below
    // zero.
    for (const char* code : {"DA-2147483648", "DA2147483647", "BS-8000", "BA2025", "DS-7976"}) {
        try {
            resolve(QLatin1String(code));
            ADD_FAILURE() << code;
        } catch (const core::ConversionError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(code))) << error.what();
        }
    }
    // Ano plus 7975 gives 9999, the highest year accepted.
    EXPECT_EQ(resolve(QStringLiteral("DA-7975")), QStringLiteral("/inst/ARQ9999/"));
    // Exactly zero is accepted and written without padding.
    EXPECT_EQ(resolve(QStringLiteral("BA2024")), QStringLiteral("srv:/dados/ARQ0/"));

    // The year itself sits at the int limit, so going one forward overflows and is refused.
    writeVeltIni(QStringLiteral("Ano=2147483647\nCaminho_Base_Dados=/dados/\n"));
    EXPECT_THROW(resolve(QStringLiteral("DA-1")), core::ConversionError);
    // Ano 3 minus 4 goes below zero.
    writeVeltIni(QStringLiteral("Ano=3\nCaminho_Base_Dados=/dados/\n"));
    EXPECT_THROW(resolve(QStringLiteral("B4A")), core::ConversionError);
}

TEST_F(InstallationPathsTest, AFileMarkedAsUtf8ReadsLikeAnyOther) {
    const QString base = env.path(QStringLiteral("dados/velt_8/"));
    // The UTF-8 mark before the section does not hide the section.
    testing_support::writeFileBytes(env.programFolder() + QStringLiteral("VELT.INI"),
                                    "\xEF\xBB\xBF[VELT]\r\nAno=2024\r\nSO_Servidor=LINUX\r\n"
                                    "Caminho_Base_Dados=" +
                                        base.toUtf8() + "\r\n");
    EXPECT_EQ(resolve(QStringLiteral("B")), base + QStringLiteral("ARQ2024/"));
    EXPECT_EQ(resolve(QStringLiteral("TB")), env.path(QStringLiteral("dados/VELT_8/TABDEF/")));
}

TEST_F(InstallationPathsTest, AConfigurationFileThatIsNotAFileIsRefusedAtOnce) {
    const QString ini = env.programFolder() + QStringLiteral("VELT.INI");
    // A FIFO in place of the INI has to fail at once rather than block, both in LocalizaIni and
    // when resolving a code.
    ASSERT_EQ(mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    EXPECT_THROW(paths.LocalizaIni(QStringLiteral("VELT.INI")), core::Error);
    EXPECT_THROW(resolve(QStringLiteral("TD")), core::Error);
    QFile::remove(ini);
    // A link to an endless device is refused too, and the message names the INI's path.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ini));
    try {
        resolve(QStringLiteral("B"));
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_TRUE(error.message().contains(ini)) << error.what();
    }
}

TEST_F(InstallationPathsTest, LocalizaIniUsesTheProgramFolderUnlessPerUser) {
    // APPDATA is set, yet without TERMINAL_SERVICES=S the program folder is used. "N", a
    // lower-case "s" and an empty value all leave per-user mode off.
    env.setVariable(QStringLiteral("APPDATA"), env.path(QStringLiteral("appdata")));
    EXPECT_EQ(paths.LocalizaIni(QStringLiteral("VELT.INI")), env.programFolder());
    for (const char* off : {"N", "s", ""}) {
        writeVeltIni(QStringLiteral("TERMINAL_SERVICES=") + QLatin1String(off) + QLatin1Char('\n'));
        EXPECT_EQ(paths.LocalizaIni(QStringLiteral("VELT.INI")), env.programFolder()) << off;
    }
}

TEST_F(InstallationPathsTest, LocalizaIniCopiesTheFileOnceForEachUser) {
    env.setVariable(QStringLiteral("APPDATA"), env.path(QStringLiteral("appdata")));
    // The value is trimmed, so " S " turns per-user mode on and the INI is copied into a folder
    // under APPDATA.
    writeVeltIni(QStringLiteral("TERMINAL_SERVICES= S \nAno=2024\n"));
    const QString userFolder = env.path(QStringLiteral("appdata/Tavrelin/VELT_8/"));

    EXPECT_EQ(paths.LocalizaIni(QStringLiteral("VELT.INI")), userFolder);
    EXPECT_TRUE(QFileInfo::exists(userFolder + QStringLiteral("VELT.INI")));

    // Later edits of the program's copy do not reach the user's copy.
    writeVeltIni(QStringLiteral("TERMINAL_SERVICES=S\nAno=2030\n"));
    // The copy already exists, so it is not made again.
    EXPECT_EQ(paths.LocalizaIni(QStringLiteral("VELT.INI")), userFolder);
    QFile copy(userFolder + QStringLiteral("VELT.INI"));
    copy.open(QIODevice::ReadOnly);
    EXPECT_TRUE(copy.readAll().contains("Ano=2024"));
}

TEST_F(InstallationPathsTest, LocalizaIniAddsTheClientFolderOnTheMakersDomain) {
    // An environment over env that has its own program folder, APPDATA and USERDOMAIN.
    platform::OverriddenEnvironment client(env);
    const QString programFolder = env.path(QStringLiteral("Clientes/Cidade X/EXE/"));
    QDir().mkpath(programFolder);
    client.setProgramFolder(programFolder);
    client.setVariable(QStringLiteral("APPDATA"), env.path(QStringLiteral("appdata")));
    // The spaces around the domain are ignored. On this domain the name of the folder above EXE is
    // added to the path, with its space turned into an underscore.
    client.setVariable(QStringLiteral("USERDOMAIN"), QStringLiteral(" dctavrelin "));
    env.writeAnsiFile(programFolder + QStringLiteral("VELT.INI"),
                      QStringLiteral("[VELT]\nTERMINAL_SERVICES=S\n"));

    EXPECT_EQ(InstallationPaths(client).LocalizaIni(QStringLiteral("VELT.INI")),
              env.path(QStringLiteral("appdata/Tavrelin/Cidade_X/VELT_8/")));
}

TEST_F(InstallationPathsTest, LocalizaIniWithoutAppDataFailsInPerUserMode) {
    writeVeltIni(QStringLiteral("TERMINAL_SERVICES=S\n"));
    // Per-user mode with no APPDATA at all throws.
    EXPECT_THROW(paths.LocalizaIni(QStringLiteral("VELT.INI")), core::Error);
    // A blank or relative value would make the folder in the working folder.
    const QString working = QDir::currentPath();
    // The working folder is set to the test folder, so any folder made from a relative value would
    // show up there.
    QDir::setCurrent(env.path(QString()));
    for (const char* unusable : {"  ", "appdata"}) {
        env.setVariable(QStringLiteral("APPDATA"), QLatin1String(unusable));
        EXPECT_THROW(paths.LocalizaIni(QStringLiteral("VELT.INI")), core::Error) << unusable;
        EXPECT_FALSE(QFileInfo::exists(QLatin1String(unusable))) << unusable;
        EXPECT_FALSE(QFileInfo::exists(env.path(QLatin1String(unusable)))) << unusable;
    }
    QDir::setCurrent(working);
}

TEST_F(InstallationPathsTest, LocalizaIniCopiesAFileNamedInLowerCase) {
    env.setVariable(QStringLiteral("APPDATA"), env.path(QStringLiteral("appdata")));
    // Only a lower-case file exists. The copy still gets the name that was asked for, and
    // veltIniPath then points to it.
    env.writeAnsiFile(env.programFolder() + QStringLiteral("velt.ini"),
                      QStringLiteral("[VELT]\nTERMINAL_SERVICES=S\nAno=2024\n"));
    const QString userFolder = env.path(QStringLiteral("appdata/Tavrelin/VELT_8/"));
    EXPECT_EQ(paths.LocalizaIni(QStringLiteral("VELT.INI")), userFolder);
    EXPECT_TRUE(QFileInfo::exists(userFolder + QStringLiteral("VELT.INI")));
    EXPECT_EQ(paths.veltIniPath(), userFolder + QStringLiteral("VELT.INI"));
}

} // namespace
