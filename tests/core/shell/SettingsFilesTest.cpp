/*
 * Tests the shell's settings files against a temporary installation: the proxy text file, the
 * download settings INI, the folders picked from them, and the proxy read from the registry. The
 * fixture writes a VELT.INI whose database path lies under the temporary folder.
 * InstallationPaths, built on the same environment, derives the other folders from that file, so
 * the expected values are built from env paths. Each test writes its input through env or IniFile,
 * calls a load or save function, and checks the parsed fields or the exact bytes written. Those
 * bytes include CR LF line ends and single-byte accented letters.
 */
#include "core/repository/InstallationPaths.h"
#include "core/shell/DownloadSettings.h"
#include "core/shell/FolderChoice.h"
#include "core/shell/IniFile.h"
#include "core/shell/ProxyFile.h"
#include "core/shell/SystemProxy.h"
#include "core/support/Error.h"
#include "platform/RegistryStore.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testing_support::fileBytes;

namespace {

// True when the owner may read and group and others hold no permission bit at all; the owner's
// write and execute bits are not checked.
bool readableByOwnerOnly(const QString& path) {
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions permissions = QFile::permissions(path);
    return (permissions & QFile::ReadOwner) && !(permissions & others);
}

class SettingsFilesTest : public ::testing::Test {
protected:
    // The constructor body runs after env and paths are built, so VELT.INI is written after
    // InstallationPaths exists. The tests still expect paths derived from it, which holds only if
    // InstallationPaths reads the file when asked. The expected folders use the upper-case VELT_8
    // spelling rather than the lower-case one written here.
    SettingsFilesTest() {
        // A local installation whose paths use "/", under the temporary folder.
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\nSO_Servidor=LINUX\nCaminho_Base_Dados=") +
                              env.path(QStringLiteral("dados/velt_8/")) + QLatin1Char('\n'));
    }

    QString downloadIni() const { return env.programFolder() + QStringLiteral("downloadftp.ini"); }
    QString proxyPath() const { return env.programFolder() + QStringLiteral("proxi.txt"); }
    // The table definitions folder derived from the database folder in VELT.INI, with a trailing
    // separator.
    QString tabdef() const { return env.path(QStringLiteral("dados/VELT_8/TABDEF/")); }

    testing_support::TestEnvironment env;
    // Declared after env on purpose: members are initialised in declaration order, so env exists
    // before paths is built from it.
    core::InstallationPaths paths{env};
};

// Loading a missing file creates it. The file is empty and readable by its owner only, and the
// loaded value is an empty proxy with downloadFtp false.
TEST_F(SettingsFilesTest, ProxyFileMissingIsCreatedEmptyForItsOwnerOnly) {
    const core::ProxyFile proxy = core::ProxyFile::load(proxyPath());
    EXPECT_TRUE(proxy.proxy.server.isEmpty());
    EXPECT_FALSE(proxy.downloadFtp);
    EXPECT_EQ(fileBytes(proxyPath()), QByteArray());
    EXPECT_TRUE(readableByOwnerOnly(proxyPath()));
}

// Each group of seven lines holds server, port, user, password and the flag, plus two more lines,
// and every line is trimmed.
TEST_F(SettingsFilesTest, ProxyFileReadsGroupsOfSevenTrimmedLines) {
    struct Case {
        const char* text;
        const char* server;
        const char* user;
        bool ftp;
    };
    // The third case shows the flag matches only the upper-case DOWNLOADFTP. The fourth has ten
    // lines: the second group starts at line eight with p2, and it wins. Its flag line is missing,
    // so downloadFtp is false even though the first group set it.
    const Case cases[] = {
        {"proxy.local\n8080\n", "proxy.local", "", false},
        {" p1 \n3128\n joao \nsenha\n  DOWNLOADFTP  \n", "p1", "joao", true},
        {"p1\n1\nu\ns\ndownloadftp\n", "p1", "u", false},
        {"p1\n1\nu1\ns\nDOWNLOADFTP\nx\ny\np2\n2\nu2\n", "p2", "u2", false},
    };
    for (const Case& c : cases) {
        env.writeAnsiFile(proxyPath(), QString::fromUtf8(c.text));
        const core::ProxyFile proxy = core::ProxyFile::load(proxyPath());
        EXPECT_EQ(proxy.proxy.server, QString::fromUtf8(c.server)) << c.text;
        EXPECT_EQ(proxy.proxy.user, QString::fromUtf8(c.user)) << c.text;
        EXPECT_EQ(proxy.downloadFtp, c.ftp) << c.text;
    }
}

// The file held three lines; save writes five. These are server, port, user, the password exactly
// as typed (spaces kept), and an empty flag line because downloadFtp is false. Every line ends in
// CR LF and the accented letters become single bytes.
TEST_F(SettingsFilesTest, ProxyFileSavesFiveLinesAsTyped) {
    env.writeAnsiFile(proxyPath(), QStringLiteral("a\nb\nc\n"));
    core::ProxyFile proxy = core::ProxyFile::load(proxyPath());
    proxy.proxy.password = QStringLiteral(" s3nh@ ção ");
    proxy.save(proxyPath());
    EXPECT_EQ(fileBytes(proxyPath()), QByteArray("a\r\nb\r\nc\r\n s3nh@ \xe7\xe3o \r\n\r\n"));
    EXPECT_TRUE(readableByOwnerOnly(proxyPath()));
}

// With no downloadftp.ini, the executables folder is the program folder and the definitions folder
// is TABDEF under the database folder. ACELERADOR is the only option on by default.
TEST_F(SettingsFilesTest, DownloadSettingsDefaultsOnFirstStart) {
    const auto settings = core::DownloadSettings::load(env.programFolder(), paths);
    EXPECT_EQ(settings.tipo, 0);
    EXPECT_EQ(settings.caminho, env.programFolder());
    EXPECT_EQ(settings.definicao, tabdef());
    EXPECT_TRUE(settings.estado.isEmpty());
    EXPECT_FALSE(settings.passive);
    EXPECT_TRUE(settings.acelerador);
    EXPECT_FALSE(settings.descompactaInstaladores);
    EXPECT_EQ(settings.servidor, 0);
}

TEST_F(SettingsFilesTest, DownloadSettingsReadValuesAsTheirTypes) {
    struct Case {
        const char* key;
        const char* value;
        std::function<bool(const core::DownloadSettings&)> holds;
    };
    // PASSIVE_FTP takes 1, -1 and TRUE as true and 0 as false. ACELERADOR gives false for both 2
    // and lower-case true, although a missing key gives true. A blank SERVIDOR_FTP_1 reads as 0,
    // and negative numbers are kept.
    const Case cases[] = {
        {"PASSIVE_FTP", "1",
         [](const auto& s) {
             return s.passive;
         }},
        {"PASSIVE_FTP", "-1",
         [](const auto& s) {
             return s.passive;
         }},
        {"PASSIVE_FTP", "TRUE",
         [](const auto& s) {
             return s.passive;
         }},
        {"PASSIVE_FTP", "0",
         [](const auto& s) {
             return !s.passive;
         }},
        {"ACELERADOR", "2",
         [](const auto& s) {
             return !s.acelerador;
         }},
        {"ACELERADOR", "true",
         [](const auto& s) {
             return !s.acelerador;
         }},
        {"DESCOMPACTA_INSTALADORES", "1",
         [](const auto& s) {
             return s.descompactaInstaladores;
         }},
        {"SERVIDOR_FTP_1", "1",
         [](const auto& s) {
             return s.servidor == 1;
         }},
        {"SERVIDOR_FTP_1", "  ",
         [](const auto& s) {
             return s.servidor == 0;
         }},
        {"SERVIDOR_FTP_1", "-1",
         [](const auto& s) {
             return s.servidor == -1;
         }},
        {"ESTADO", "SP",
         [](const auto& s) {
             return s.estado == QLatin1String("SP");
         }},
        {"TIPO", "2",
         [](const auto& s) {
             return s.tipo == 2;
         }},
    };
    for (const Case& c : cases) {
        // Removing the file each round leaves only the one key under test, so every other field
        // takes its default.
        QFile::remove(downloadIni());
        core::IniFile(downloadIni())
            .writeString(QStringLiteral("LOCAL"), QLatin1String(c.key), QLatin1String(c.value));
        EXPECT_TRUE(c.holds(core::DownloadSettings::load(env.programFolder(), paths)))
            << c.key << "=" << c.value;
    }
}

// Text that is not a number throws ConversionError in these keys rather than falling back to the
// default. ACELERADOR is not among them.
TEST_F(SettingsFilesTest, DownloadSettingsRejectTextsThatAreNotNumbers) {
    for (const char* key : {"TIPO", "SERVIDOR_FTP_1", "PASSIVE_FTP"}) {
        QFile::remove(downloadIni());
        core::IniFile(downloadIni())
            .writeString(QStringLiteral("LOCAL"), QLatin1String(key), QStringLiteral("abc"));
        EXPECT_THROW(core::DownloadSettings::load(env.programFolder(), paths),
                     core::ConversionError)
            << key;
    }
}

// ESTADO keeps its place at the top of LOCAL. The other keys follow in a fixed order, and the
// OUTRA section is kept untouched. Passive true is written as -1, while ACELERADOR true is written
// as 1.
TEST_F(SettingsFilesTest, DownloadSettingsSaveInTheFixedOrderKeepingOtherKeys) {
    env.writeAnsiFile(downloadIni(), QStringLiteral("[LOCAL]\nESTADO=SP\n[OUTRA]\nX=1\n"));
    auto settings = core::DownloadSettings::load(env.programFolder(), paths);
    settings.passive = true;
    settings.servidor = -1;
    settings.save(env.programFolder());
    const QByteArray expected =
        "[LOCAL]\r\nESTADO=SP\r\nTIPO=0\r\nCAMINHO=" + env.programFolder().toUtf8() +
        "\r\nDEFINICAO=" + tabdef().toUtf8() +
        "\r\nACELERADOR=1\r\nSERVIDOR_FTP_1=-1\r\nPASSIVE_FTP=-1\r\n"
        "DESCOMPACTA_INSTALADORES=0\r\n[OUTRA]\r\nX=1\r\n";
    EXPECT_EQ(fileBytes(downloadIni()), expected);
}

// Choice 0 is the local folders, 1 the server, and 2 the folders typed in the settings. Any other
// value, such as -1, gives an empty optional.
TEST_F(SettingsFilesTest, FolderChoiceGivesTheFoldersOfEachItem) {
    core::DownloadSettings settings;
    settings.caminho = QStringLiteral("/outros/exe/");
    settings.definicao = QStringLiteral("/outros/tabdef/");

    const auto local = core::foldersForChoice(0, settings, env.programFolder(), paths);
    EXPECT_EQ(local->executables, env.programFolder());
    EXPECT_EQ(local->tableDefinitions, tabdef());

    const auto server = core::foldersForChoice(1, settings, env.programFolder(), paths);
    // With no CAMEXE entry, the server's executables folder is the database folder itself.
    EXPECT_EQ(server->executables, env.path(QStringLiteral("dados/VELT_8/")));
    // Writing COFIG/CAMEXE after the first call and seeing it on the next shows VELT.INI is read
    // again on each call.
    core::IniFile(paths.veltIniPath())
        .writeString(QStringLiteral("COFIG"), QStringLiteral("CAMEXE"),
                     QStringLiteral("/srv/exe/"));
    EXPECT_EQ(core::foldersForChoice(1, settings, env.programFolder(), paths)->executables,
              QStringLiteral("/srv/exe/"));

    const auto others = core::foldersForChoice(2, settings, env.programFolder(), paths);
    EXPECT_EQ(others->executables, settings.caminho);
    EXPECT_EQ(others->tableDefinitions, settings.definicao);
    EXPECT_FALSE(core::foldersForChoice(-1, settings, env.programFolder(), paths));
}

// systemProxy reads ProxyServer and ProxyEnable from the current-user hive of a registry kept in
// two INI files. No ProxyServer gives an empty optional.
TEST_F(SettingsFilesTest, SystemProxyIsSplitAtItsFirstColon) {
    using platform::RegistryHive;
    const auto registry = platform::createFileRegistry(env.path(QStringLiteral("hkcu.ini")),
                                                       env.path(QStringLiteral("hklm.ini")));
    const QString key =
        QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\");
    EXPECT_FALSE(core::systemProxy(*registry));

    registry->setValue(RegistryHive::CurrentUser, key, QStringLiteral("ProxyServer"),
                       QStringLiteral("proxy.prefeitura:3128"));
    EXPECT_THROW(core::systemProxy(*registry), core::Error); // ProxyEnable missing
    registry->setValue(RegistryHive::CurrentUser, key, QStringLiteral("ProxyEnable"),
                       QStringLiteral("1"));
    EXPECT_THROW(core::systemProxy(*registry), core::Error); // not an integer

    // The same name now holds an integer instead of the string "1", so the stored type decides
    // between an error and a result.
    registry->setValue(RegistryHive::CurrentUser, key, QStringLiteral("ProxyEnable"), 0);
    EXPECT_FALSE(core::systemProxy(*registry));

    registry->setValue(RegistryHive::CurrentUser, key, QStringLiteral("ProxyEnable"), 1);
    auto proxy = core::systemProxy(*registry);
    EXPECT_EQ(proxy->server, QStringLiteral("proxy.prefeitura"));
    EXPECT_EQ(proxy->port, QStringLiteral("3128"));

    registry->setValue(RegistryHive::CurrentUser, key, QStringLiteral("ProxyServer"),
                       QStringLiteral("http=p1:80;https=p2:443"));
    proxy = core::systemProxy(*registry);
    EXPECT_EQ(proxy->server, QStringLiteral("http=p1"));
    EXPECT_EQ(proxy->port, QStringLiteral("80;https=p2:443"));

    registry->setValue(RegistryHive::CurrentUser, key, QStringLiteral("ProxyServer"),
                       QStringLiteral("semporta"));
    EXPECT_FALSE(core::systemProxy(*registry));
}

} // namespace
