/*
 * Exercises an installation's settings files inside a temporary folder: the proxy list file, the
 * download INI, the updater limits, the folder choice per download type and the proxy read from a
 * file-backed registry. The fixture writes an installation INI whose database path points under
 * the temporary folder, and InstallationPaths derives folders from it, so expected paths are built
 * from env rather than fixed. Many tests check what a save leaves on disk byte for byte: CRLF
 * endings, a kept UTF-8 mark, kept permissions, refused symbolic links, and values that were never
 * read staying as they were.
 */
#include "core/settings/DownloadSettings.h"
#include "core/settings/FolderChoice.h"
#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/ProxyFile.h"
#include "core/settings/SystemProxy.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"
#include "platform/RegistryStore.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using testing_support::fileBytes;

namespace {

// True when the owner can read and no group or other bit of any kind is set; the owner's write and
// execute bits are not checked.
bool readableByOwnerOnly(const QString& path) {
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions permissions = QFile::permissions(path);
    return (permissions & QFile::ReadOwner) && !(permissions & others);
}

class SettingsFilesTest : public ::testing::Test {
protected:
    SettingsFilesTest() {
        // A local installation whose paths use "/", under the temporary folder.
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\nSO_Servidor=LINUX\nCaminho_Base_Dados=") +
                              env.path(QStringLiteral("dados/velt_8/")) + QLatin1Char('\n'));
    }

    QString downloadIni() const { return env.programFolder() + QStringLiteral("downloadftp.ini"); }
    QString proxyPath() const { return env.programFolder() + QStringLiteral("proxi.txt"); }
    // The database folder is written in lower case in the fixture's INI, but the table-definition
    // folder is expected with that folder name in upper case, as InstallationPaths returns it.
    QString tabdef() const { return env.path(QStringLiteral("dados/VELT_8/TABDEF/")); }

    testing_support::TestEnvironment env;
    // Members are initialised in declaration order, so env exists before paths receives it, and
    // both exist before the constructor body writes the installation INI.
    core::InstallationPaths paths{env};
};

TEST_F(SettingsFilesTest, ProxyFileMissingIsCreatedEmptyForItsOwnerOnly) {
    const core::ProxyFile proxy = core::ProxyFile::load(proxyPath());
    EXPECT_TRUE(proxy.proxy.server.isEmpty());
    EXPECT_FALSE(proxy.downloadFtp);
    EXPECT_EQ(fileBytes(proxyPath()), QByteArray());
    EXPECT_TRUE(readableByOwnerOnly(proxyPath()));
}

TEST_F(SettingsFilesTest, ProxyFileReadsGroupsOfSevenTrimmedLines) {
    struct Case {
        const char* text;
        const char* server;
        const char* user;
        bool ftp;
    };
    // Each group takes seven lines: server first, user third and a DOWNLOADFTP flag fifth. Fields
    // are trimmed and the flag counts only in upper case. In the fourth case a second group starts
    // at line eight, and p2 with u2 replaces the first group, taking the flag off because the new
    // group has none.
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

TEST_F(SettingsFilesTest, ProxyFileSavesFiveLinesAsTyped) {
    core::ProxyFile::load(proxyPath()); // created for its owner only
    env.writeAnsiFile(proxyPath(), QStringLiteral("a\nb\nc\n"));
    core::ProxyFile proxy = core::ProxyFile::load(proxyPath());
    proxy.proxy.password = QStringLiteral(" s3nh@ ção ");
    proxy.save(proxyPath(), proxy);
    // Save writes five CRLF lines in single-byte ANSI: server, port, user, the password with its
    // spaces as typed, and an empty fifth line because the flag is off.
    EXPECT_EQ(fileBytes(proxyPath()), QByteArray("a\r\nb\r\nc\r\n s3nh@ \xe7\xe3o \r\n\r\n"));
    EXPECT_TRUE(readableByOwnerOnly(proxyPath()));
}

TEST_F(SettingsFilesTest, ProxyFileKeepsTheModeOfAnExistingFile) {
    env.writeAnsiFile(proxyPath(), QStringLiteral("proxy\n3128\n"));
    const QFile::Permissions shared =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(proxyPath(), shared));
    const core::ProxyFile proxy = core::ProxyFile::load(proxyPath());
    proxy.save(proxyPath(), proxy);
    // ReadUser and WriteUser are masked out because Qt reports them for the current user on top of
    // the owner bits; only the owner, group and other bits set above must match.
    EXPECT_EQ(QFile::permissions(proxyPath()) & ~(QFile::ReadUser | QFile::WriteUser), shared);
    EXPECT_EQ(fileBytes(proxyPath()), "proxy\r\n3128\r\n\r\n\r\n\r\n");
}

// A link planted where a settings file goes is never written through: run
// with more rights, that would rewrite whatever file the link names.
TEST_F(SettingsFilesTest, ASettingsFileThatIsALinkIsRefusedAndItsTargetLeftAlone) {
    const QString target = env.path(QStringLiteral("alheio.txt"));
    testing_support::writeFileBytes(target, "de outro usuário\n");
    // Each pair is the path a settings file lives at and a save that writes it, so the same
    // planted link is tried for the proxy file and for the download INI.
    const std::pair<QString, std::function<void()>> saves[] = {
        {proxyPath(),
         [this] {
             core::ProxyFile().save(proxyPath(), {});
         }},
        {downloadIni(),
         [this] {
             core::DownloadSettings::saveEstado(env.programFolder(), QStringLiteral("SP"));
         }},
    };
    for (const auto& [path, save] : saves) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFile::link(target, path));
        EXPECT_THROW(save(), core::Error);
        EXPECT_EQ(fileBytes(target), "de outro usuário\n");
        // The link itself also stays in place and is not replaced by a regular file.
        EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
}

TEST_F(SettingsFilesTest, ProxyFileMarkedAsUtf8IsReadWithoutTheMarkAndKeepsIt) {
    // The file starts with the UTF-8 byte-order mark, so it is read as UTF-8. The save keeps the
    // mark and writes the new user's accented letter as two bytes, not the single ANSI byte used
    // elsewhere.
    testing_support::writeFileBytes(proxyPath(), "\xEF\xBB\xBFproxy.local\r\n8080\r\n");
    core::ProxyFile proxy = core::ProxyFile::load(proxyPath());
    EXPECT_EQ(proxy.proxy.server, QStringLiteral("proxy.local"));
    proxy.proxy.user = QStringLiteral("joão");
    proxy.save(proxyPath(), proxy);
    EXPECT_EQ(fileBytes(proxyPath()), "\xEF\xBB\xBFproxy.local\r\n8080\r\njo\xC3\xA3o\r\n\r\n\r\n");
}

TEST_F(SettingsFilesTest, ProxyFileThatCouldNotBeReadIsNotReplacedByEmptyFields) {
    // A folder at the file's path makes reading fail, and load throws instead of returning empty
    // fields.
    QDir().mkpath(proxyPath());
    EXPECT_THROW(core::ProxyFile::load(proxyPath()), core::Error);
    QDir().rmdir(proxyPath());
    env.writeAnsiFile(proxyPath(), QStringLiteral("proxy.de.outro\n"));
    const QByteArray before = fileBytes(proxyPath());

    // unreadable() is what a window shows after a failed load. Saving it against itself as the
    // baseline changes nothing, so the file of another origin keeps its bytes.
    const core::ProxyFile shown = core::ProxyFile::unreadable();
    shown.save(proxyPath(), shown);
    EXPECT_EQ(fileBytes(proxyPath()), before);

    auto typed = shown;
    typed.proxy.server = QStringLiteral("meu.proxy");
    // With the unreadable object as baseline, a changed server makes the save rewrite the whole
    // file from typed, with the untouched fields as empty lines.
    typed.save(proxyPath(), shown);
    EXPECT_EQ(fileBytes(proxyPath()), "meu.proxy\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(SettingsFilesTest, DownloadSettingsDefaultsOnFirstStart) {
    const auto settings = core::DownloadSettings::load(env.programFolder(), paths);
    EXPECT_EQ(settings.tipo, 0);
    EXPECT_EQ(settings.caminho, env.programFolder());
    EXPECT_EQ(settings.definicao, tabdef());
    EXPECT_TRUE(settings.estado.isEmpty());
    EXPECT_FALSE(settings.passive);
    // The accelerator is the only flag on when no file exists.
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
    // PASSIVE_FTP takes 1, -1 and TRUE as on, and 0 as off. ACELERADOR, on by default, turns off
    // for both 2 and true. A blank SERVIDOR_FTP_1 reads as 0, and -1 is kept as a value of its
    // own.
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
        // Each case starts with no file, so no key from an earlier case is left over.
        QFile::remove(downloadIni());
        core::IniFile(downloadIni())
            .writeString(QStringLiteral("LOCAL"), QLatin1String(c.key), QLatin1String(c.value));
        EXPECT_TRUE(c.holds(core::DownloadSettings::load(env.programFolder(), paths)))
            << c.key << "=" << c.value;
    }
}

TEST_F(SettingsFilesTest, DownloadSettingsKeepTheDefaultOfATextThatIsNotItsType) {
    for (const char* key : {"TIPO", "SERVIDOR_FTP_1", "PASSIVE_FTP"}) {
        QFile::remove(downloadIni());
        core::IniFile(downloadIni())
            .writeString(QStringLiteral("LOCAL"), QLatin1String(key), QStringLiteral("abc"));
        const auto settings = core::DownloadSettings::load(env.programFolder(), paths);
        // A key whose text does not parse is listed in unreadKeys and gives one problem naming the
        // file, the key and the quoted text, while the field keeps its default.
        EXPECT_EQ(settings.unreadKeys, QStringList{QLatin1String(key)});
        ASSERT_EQ(settings.problems.size(), 1) << key;
        EXPECT_TRUE(settings.problems[0].contains(downloadIni())) << key;
        EXPECT_TRUE(settings.problems[0].contains(QLatin1String(key)));
        EXPECT_TRUE(settings.problems[0].contains(QStringLiteral("'abc'")));
        EXPECT_EQ(settings.tipo, 0);
        EXPECT_EQ(settings.servidor, 0);
        EXPECT_FALSE(settings.passive);
    }
}

// The limits of the programs the update waits for: whole minutes in section
// Programas of atualizador.ini, 0 for none; any other text keeps the default.
TEST_F(SettingsFilesTest, ProgramLimitsAreWholeMinutesAndZeroMeansNone) {
    using std::chrono::minutes;
    using Limit = std::optional<std::chrono::seconds>;
    struct Case {
        const char* keys;
        Limit installer;
        Limit accelerator;
        int rate;
    };
    // With no keys the defaults are 30 and 10 minutes and a rate of 16. A 0 turns a limit off as
    // nullopt. Free text, a negative limit and a rate of 0 each keep their default, so 0 means
    // none only for the limits.
    const Case cases[] = {
        {"", minutes(30), minutes(10), 16},
        {"LimiteInstalador=45\nLimiteAcelerador=5\nVelocidadeMinimaAcelerador=64\n", minutes(45),
         minutes(5), 64},
        {"LimiteInstalador=0\nLimiteAcelerador=0\n", std::nullopt, std::nullopt, 16},
        {"LimiteInstalador=meia hora\nLimiteAcelerador=-3\nVelocidadeMinimaAcelerador=0\n",
         minutes(30), minutes(10), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The file is rewritten each round, so only the current case's keys sit under [Programas].
        env.writeAnsiFile(env.programFolder() + QStringLiteral("atualizador.ini"),
                          QStringLiteral("[Programas]\n") + QLatin1String(c.keys));
        const core::UpdaterConfig config = core::UpdaterConfig::load(env.programFolder());
        EXPECT_EQ(config.installerLimit, c.installer);
        EXPECT_EQ(config.acceleratorLimit, c.accelerator);
        EXPECT_EQ(config.acceleratorSlowRate, c.rate);
    }
}

// The accelerator gets the time its file takes on the slow link, in whole
// minutes, and never less than its floor; the floor alone when the size is
// unknown or makes no sense.
TEST(UpdaterConfig, TheAcceleratorsLimitGrowsWithItsFileAboveTheFloor) {
    using std::chrono::minutes;
    core::UpdaterConfig config = core::UpdaterConfig::defaults();
    // With the default 10-minute floor and a rate of 16, 9600 / 16 = 600 s, exactly 10 minutes.
    // 9601 / 16 is just over 600 s, which rounds up to 11 minutes. 48000 / 16 = 3000 s, or 50
    // minutes. An absent, zero, negative or absurdly large size falls back to the floor.
    const std::pair<std::optional<double>, minutes> cases[] = {
        {std::nullopt, minutes(10)}, {0.0, minutes(10)},    {-5.0, minutes(10)},
        {9600.0, minutes(10)},       {9601.0, minutes(11)}, {48000.0, minutes(50)},
        {1e30, minutes(10)},
    };
    for (const auto& [kilobytes, limit] : cases) {
        SCOPED_TRACE(kilobytes.value_or(-1));
        EXPECT_EQ(config.acceleratorLimitFor(kilobytes), limit);
    }
    // Once the accelerator limit is removed, no file size brings one back.
    config.acceleratorLimit.reset();
    EXPECT_EQ(config.acceleratorLimitFor(48000.0), std::nullopt);
}

TEST_F(SettingsFilesTest, ACloseNeverWritesOverAValueItDidNotRead) {
    // TIPO, CAMINHO, DEFINICAO, ACELERADOR and DESCOMPACTA_INSTALADORES parse; SERVIDOR_FTP_1=um
    // and PASSIVE_FTP=banana do not. The expected unreadKeys lists PASSIVE_FTP first, which is not
    // the order of the file.
    const QString text = QStringLiteral("[LOCAL]\nTIPO=2\nCAMINHO=/meus/exe/\n"
                                        "DEFINICAO=/minhas/tabelas/\nACELERADOR=0\n"
                                        "SERVIDOR_FTP_1=um\nPASSIVE_FTP=banana\n"
                                        "DESCOMPACTA_INSTALADORES=1\n");
    env.writeAnsiFile(downloadIni(), text);
    const auto shown = core::DownloadSettings::load(env.programFolder(), paths);
    EXPECT_EQ(shown.unreadKeys,
              (QStringList{QStringLiteral("PASSIVE_FTP"), QStringLiteral("SERVIDOR_FTP_1")}));
    EXPECT_EQ(shown.caminho, QStringLiteral("/meus/exe/"));
    EXPECT_EQ(shown.tipo, 2);

    // Unchanged, the unread keys keep their texts; the keys read are written
    // again.
    shown.save(env.programFolder(), shown);
    const QByteArray unchanged = fileBytes(downloadIni());
    EXPECT_TRUE(unchanged.contains("SERVIDOR_FTP_1=um\r\n"));
    EXPECT_TRUE(unchanged.contains("PASSIVE_FTP=banana\r\n"));
    EXPECT_TRUE(unchanged.contains("CAMINHO=/meus/exe/\r\n"));
    EXPECT_TRUE(unchanged.contains("DEFINICAO=/minhas/tabelas/\r\n"));

    // A value the user chose is written.
    auto changed = shown;
    changed.passive = true;
    // The loaded state is the baseline. passive now differs from it, so PASSIVE_FTP is written as
    // -1, while the unchanged unread SERVIDOR_FTP_1 keeps its text.
    changed.save(env.programFolder(), shown);
    EXPECT_TRUE(fileBytes(downloadIni()).contains("PASSIVE_FTP=-1\r\n"));
    EXPECT_TRUE(fileBytes(downloadIni()).contains("SERVIDOR_FTP_1=um\r\n"));
}

TEST_F(SettingsFilesTest, SettingsNeverReadAreNotSavedUnlessChanged) {
    env.writeAnsiFile(downloadIni(), QStringLiteral("[LOCAL]\nTIPO=2\nCAMINHO=/meus/exe/\n"));
    const QByteArray before = fileBytes(downloadIni());
    // What a window shows when the file could not be read at all.
    core::DownloadSettings shown;
    // Every saved key is marked unread and the object is its own baseline, so nothing differs and
    // the file keeps the same bytes despite the placeholder values.
    shown.tipo = -1;
    shown.caminho = QStringLiteral("...");
    shown.unreadKeys = core::DownloadSettings::savedKeys();
    shown.save(env.programFolder(), shown);
    EXPECT_EQ(fileBytes(downloadIni()), before);

    auto chosen = shown;
    chosen.tipo = 0;
    // Only tipo differs from the baseline, so only TIPO is written. CAMINHO keeps the file's
    // value, not the placeholder, and the file comes back with CRLF endings.
    chosen.save(env.programFolder(), shown);
    EXPECT_EQ(fileBytes(downloadIni()), "[LOCAL]\r\nTIPO=0\r\nCAMINHO=/meus/exe/\r\n");
}

TEST_F(SettingsFilesTest, DownloadSettingsMarkedAsUtf8KeepOneSection) {
    // The UTF-8 mark makes the INI read as UTF-8, so the two-byte letter reads as one. Counting
    // [LOCAL] afterwards checks that the marked first line was still taken as that section instead
    // of a second one being added.
    testing_support::writeFileBytes(downloadIni(),
                                    "\xEF\xBB\xBF[LOCAL]\r\nTIPO=2\r\nCAMINHO=/S\xC3\xA3o/\r\n");
    const auto settings = core::DownloadSettings::load(env.programFolder(), paths);
    EXPECT_EQ(settings.tipo, 2);
    EXPECT_EQ(settings.caminho, QStringLiteral("/São/"));
    settings.save(env.programFolder(), settings);
    const QByteArray saved = fileBytes(downloadIni());
    EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF[LOCAL]\r\nTIPO=2\r\nCAMINHO=/S\xC3\xA3o/\r\n"));
    EXPECT_EQ(saved.count("[LOCAL]"), 1);
}

TEST_F(SettingsFilesTest, DownloadSettingsSaveInTheFixedOrderKeepingOtherKeys) {
    env.writeAnsiFile(downloadIni(), QStringLiteral("[LOCAL]\nESTADO=SP\n[OUTRA]\nX=1\n"));
    auto settings = core::DownloadSettings::load(env.programFolder(), paths);
    settings.passive = true;
    settings.servidor = -1;
    settings.save(env.programFolder(), settings);
    // ESTADO, already in the file, keeps its place, and the saved keys follow in a fixed order.
    // PASSIVE_FTP is on as -1 while ACELERADOR is on as 1, and the [OUTRA] section is kept as it
    // was.
    const QByteArray expected =
        "[LOCAL]\r\nESTADO=SP\r\nTIPO=0\r\nCAMINHO=" + env.programFolder().toUtf8() +
        "\r\nDEFINICAO=" + tabdef().toUtf8() +
        "\r\nACELERADOR=1\r\nSERVIDOR_FTP_1=-1\r\nPASSIVE_FTP=-1\r\n"
        "DESCOMPACTA_INSTALADORES=0\r\n[OUTRA]\r\nX=1\r\n";
    EXPECT_EQ(fileBytes(downloadIni()), expected);
}

TEST_F(SettingsFilesTest, FolderChoiceGivesTheFoldersOfEachItem) {
    core::DownloadSettings settings;
    settings.caminho = QStringLiteral("/outros/exe/");
    settings.definicao = QStringLiteral("/outros/tabdef/");

    // Choice 0 is the local installation, 1 the server, 2 the folders typed into the settings, and
    // any other choice gives no value.
    const auto local = core::foldersForChoice(0, settings, env.programFolder(), paths);
    EXPECT_EQ(local->executables, env.programFolder());
    EXPECT_EQ(local->tableDefinitions, tabdef());

    const auto server = core::foldersForChoice(1, settings, env.programFolder(), paths);
    EXPECT_EQ(server->executables, env.path(QStringLiteral("dados/VELT_8/")));
    // CAMEXE under COFIG in the installation INI replaces the server executable folder that is
    // otherwise derived from the database path.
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

TEST_F(SettingsFilesTest, SystemProxyIsSplitAtItsFirstColon) {
    using platform::RegistryHive;
    // One INI file per hive stands in for the registry, so values can be set without touching the
    // system.
    const auto registry = platform::createFileRegistry(env.path(QStringLiteral("hkcu.ini")),
                                                       env.path(QStringLiteral("hklm.ini")));
    const QString key =
        QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\");
    // With no ProxyServer value there is no proxy and no error.
    EXPECT_FALSE(core::systemProxy(*registry));

    registry->setValue(RegistryHive::CurrentUser, key, QStringLiteral("ProxyServer"),
                       QStringLiteral("proxy.prefeitura:3128"));
    EXPECT_THROW(core::systemProxy(*registry), core::Error); // ProxyEnable missing
    registry->setValue(RegistryHive::CurrentUser, key, QStringLiteral("ProxyEnable"),
                       QStringLiteral("1"));
    EXPECT_THROW(core::systemProxy(*registry), core::Error); // not an integer

    // An integer 0 turns the proxy off even though ProxyServer is set.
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
    // A value with no colon gives no proxy.
    EXPECT_FALSE(core::systemProxy(*registry));
}

} // namespace
