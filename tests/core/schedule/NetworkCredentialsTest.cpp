/*
 * Checks how NetworkCredentials reads and writes the network user's name and password, kept
 * enciphered as hex under COFIG in the program folder's ini file. The fixture writes raw values
 * through IniFile and enciphers with a TEvCriptografa of the same key, so each test can set what
 * is stored and compare what save writes exactly. shown() gives the name, and a fixed mask in
 * place of a stored password. stored() gives the deciphered values, and save() writes both back,
 * keeping the stored password when the mask is typed. Whether a typed password is kept at all
 * depends on the Password mode given at construction.
 */
#include "core/schedule/NetworkCredentials.h"

#include "core/settings/TEvCriptografa.h"
#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using core::NetworkUser;
using Password = core::NetworkCredentials::Password;

namespace {

const QString kKey = QStringLiteral("k3y!");
const QString kMask = QStringLiteral("********");

class NetworkCredentialsTest : public ::testing::Test {
protected:
    // The same file the credentials object reads, since values stored through it come back from
    // stored() and shown().
    QString veltIni() const { return env.programFolder() + QStringLiteral("VELT.INI"); }
    QString storedValue(const char* key) const {
        return core::IniFile(veltIni()).readString(QStringLiteral("COFIG"), QLatin1String(key));
    }
    void store(const char* key, const QString& value) {
        core::IniFile(veltIni()).writeString(QStringLiteral("COFIG"), QLatin1String(key), value);
    }
    // Enciphers with the fixture's key, giving the exact text save is expected to write for a
    // value.
    QString hex(const QString& text) const { return cipher.TextToCriptoHex(text); }

    testing_support::TestEnvironment env;
    core::InstallationPaths paths{env};
    // As the Windows service has it: it logs on with the password.
    core::NetworkCredentials credentials{paths, kKey, Password::Used};
    core::TEvCriptografa cipher{kKey};
};

TEST_F(NetworkCredentialsTest, NothingStoredShowsNothing) {
    EXPECT_EQ(credentials.stored().name, QString());
    EXPECT_EQ(credentials.stored().password, QString());
    EXPECT_EQ(credentials.shown().name, QString());
    EXPECT_EQ(credentials.shown().password, QString());

    // A password of blanks counts as none.
    store("UsrRede", hex(QStringLiteral("joao")));
    // Blanks alone count as no password once deciphered, so shown gives an empty password rather
    // than the mask.
    store("UsrSenhaRede", hex(QStringLiteral("  ")));
    EXPECT_EQ(credentials.shown().name, QStringLiteral("joao"));
    EXPECT_EQ(credentials.shown().password, QString());
}

TEST_F(NetworkCredentialsTest, StoredPasswordShowsAsTheMaskAndTheMaskKeepsIt) {
    // Lower-case digits read the same: a save that keeps the password leaves
    // them as they are.
    const QString storedPassword = hex(QStringLiteral("segredo")).toLower();
    store("UsrRede", hex(QStringLiteral("DOMINIO\\joao")));
    store("UsrSenhaRede", storedPassword);

    const NetworkUser shown = credentials.shown();
    EXPECT_EQ(shown.name, QStringLiteral("DOMINIO\\joao"));
    EXPECT_EQ(shown.password, kMask);
    EXPECT_EQ(credentials.stored().password, QStringLiteral("segredo"));

    // Both the bare mask and the mask with blanks around it mean keep the stored password, while
    // the name still changes to the typed one.
    for (const QString& typed : {kMask, QStringLiteral("  ******** ")}) {
        credentials.save({QStringLiteral("DOMINIO\\maria"), typed});
        EXPECT_EQ(storedValue("UsrSenhaRede"), storedPassword);
        EXPECT_EQ(credentials.stored().name, QStringLiteral("DOMINIO\\maria"));
    }
}

TEST_F(NetworkCredentialsTest, SaveTrimsTheNameAndKeepsThePasswordAsTyped) {
    // Seven asterisks are one short of the eight-character mask, so they are saved as a typed
    // password; an empty password is saved empty.
    const struct {
        NetworkUser typed;
        NetworkUser stored;
    } cases[] = {
        {{QStringLiteral("  joao "), QStringLiteral(" s3nha ")},
         {QStringLiteral("joao"), QStringLiteral(" s3nha ")}},
        {{QStringLiteral("joao"), QStringLiteral("*******")},
         {QStringLiteral("joao"), QStringLiteral("*******")}},
        {{QStringLiteral("joao"), QString()}, {QStringLiteral("joao"), QString()}},
        // Without a name no password is kept, even a new one.
        {{QStringLiteral("   "), QStringLiteral("nova")}, {QString(), QString()}},
    };
    // Each case first stores an old password, so a case expecting another password or none proves
    // save overwrote it.
    for (const auto& [typed, expected] : cases) {
        store("UsrSenhaRede", hex(QStringLiteral("antiga")));
        credentials.save(typed);
        EXPECT_EQ(credentials.stored().name, expected.name);
        EXPECT_EQ(credentials.stored().password, expected.password) << typed.password.toStdString();
        EXPECT_EQ(storedValue("UsrRede"), hex(expected.name));
        EXPECT_EQ(storedValue("UsrSenhaRede"), hex(expected.password));
    }
}

// Here the service switches to the local account of the name and never uses
// the password: none typed is stored, and one a Windows workstation stored in
// a shared VELT.INI stays as it is.
TEST_F(NetworkCredentialsTest, APasswordTheServiceDoesNotUseIsLeftAsItIs) {
    // The two-argument constructor gives a mode whose passwordUsed() is false.
    EXPECT_FALSE(core::NetworkCredentials(paths, kKey).passwordUsed());
    const core::NetworkCredentials local{paths, kKey, Password::NotUsed};
    const struct {
        QString stored;
        NetworkUser typed;
        QString kept;
    } cases[] = {
        {hex(QStringLiteral("segredo")),
         {QStringLiteral(" joao "), QStringLiteral("nova")},
         hex(QStringLiteral("segredo"))},
        {hex(QStringLiteral("segredo")),
         {QStringLiteral("joao"), QString()},
         hex(QStringLiteral("segredo"))},
        {hex(QStringLiteral("segredo")),
         {QStringLiteral("joao"), kMask},
         hex(QStringLiteral("segredo"))},
        {QString(), {QStringLiteral("joao"), QStringLiteral("nova")}, QString()},
        // Without a name the user is gone, with its password.
        {hex(QStringLiteral("segredo")), {QString(), QStringLiteral("nova")}, QString()},
    };
    for (const auto& [stored, typed, kept] : cases) {
        store("UsrRede", hex(QStringLiteral("antigo")));
        store("UsrSenhaRede", stored);
        local.save(typed);
        // The name is always rewritten, trimmed; the password entry keeps what it held, except
        // that an empty name clears it.
        EXPECT_EQ(storedValue("UsrRede"), hex(typed.name.trimmed()));
        EXPECT_EQ(storedValue("UsrSenhaRede"), kept) << typed.password.toStdString();
    }
}

TEST_F(NetworkCredentialsTest, VeltIniKeepsItsModeWhenRewritten) {
    store("UsrRede", hex(QStringLiteral("joao")));
    const QByteArray file = QFile::encodeName(veltIni());
    // 0604 lets others read the file but not write it; the save below must leave this mode on the
    // rewritten file.
    ASSERT_EQ(::chmod(file.constData(), 0604), 0);
    credentials.save({QStringLiteral("maria"), QStringLiteral("nova")});
    struct stat status {};
    ASSERT_EQ(::stat(file.constData(), &status), 0);
    // Masking with 07777 drops the file-type bits, so only permission and special bits are
    // compared.
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    EXPECT_EQ(credentials.stored().name, QStringLiteral("maria"));
}

} // namespace
