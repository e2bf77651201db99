#include "core/schedule/NetworkCredentials.h"

#include "core/schedule/TEvCriptografa.h"
#include "core/shell/IniFile.h"
#include "core/shell/InstallationPaths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using core::NetworkUser;

namespace {

const QString kKey = QStringLiteral("k3y!");
const QString kMask = QStringLiteral("********");

class NetworkCredentialsTest : public ::testing::Test {
protected:
    QString veltIni() const { return env.programFolder() + QStringLiteral("VELT.INI"); }
    QString storedValue(const char* key) const {
        return core::IniFile(veltIni()).readString(QStringLiteral("COFIG"), QLatin1String(key));
    }
    void store(const char* key, const QString& value) {
        core::IniFile(veltIni()).writeString(QStringLiteral("COFIG"), QLatin1String(key), value);
    }
    QString hex(const QString& text) const { return cipher.TextToCriptoHex(text); }

    testing_support::TestEnvironment env;
    core::InstallationPaths paths{env};
    core::NetworkCredentials credentials{paths, kKey};
    core::TEvCriptografa cipher{kKey};
};

TEST_F(NetworkCredentialsTest, NothingStoredShowsNothing) {
    EXPECT_EQ(credentials.stored().name, QString());
    EXPECT_EQ(credentials.stored().password, QString());
    EXPECT_EQ(credentials.shown().name, QString());
    EXPECT_EQ(credentials.shown().password, QString());

    // A password of blanks counts as none.
    store("UsrRede", hex(QStringLiteral("joao")));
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

    for (const QString& typed : {kMask, QStringLiteral("  ******** ")}) {
        credentials.save({QStringLiteral("DOMINIO\\maria"), typed});
        EXPECT_EQ(storedValue("UsrSenhaRede"), storedPassword);
        EXPECT_EQ(credentials.stored().name, QStringLiteral("DOMINIO\\maria"));
    }
}

TEST_F(NetworkCredentialsTest, SaveTrimsTheNameAndKeepsThePasswordAsTyped) {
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
    for (const auto& [typed, expected] : cases) {
        store("UsrSenhaRede", hex(QStringLiteral("antiga")));
        credentials.save(typed);
        EXPECT_EQ(credentials.stored().name, expected.name);
        EXPECT_EQ(credentials.stored().password, expected.password) << typed.password.toStdString();
        EXPECT_EQ(storedValue("UsrRede"), hex(expected.name));
        EXPECT_EQ(storedValue("UsrSenhaRede"), hex(expected.password));
    }
}

} // namespace
