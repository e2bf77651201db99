/*
 * Tests how the platform environment derives APPDATA and the home folder from HOME and
 * XDG_CONFIG_HOME, setting each variable only for one case through ScopedVariable and restoring it
 * afterwards.
 */
#include "platform/Environment.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Sets an environment variable of this process for one test.
class ScopedVariable {
public:
    // Whether the variable was set is read before it is overwritten, so the destructor can tell an
    // unset variable from one set to an empty value.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name)
        , m_set(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_set)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_set;
    QByteArray m_previous;
};

TEST(EnvironmentTest, AppDataIsTheUsersConfigurationFolder) {
    QTemporaryDir home;
    const ScopedVariable homeVariable("HOME", QFile::encodeName(home.path()));
    // The environment is made once, before the cases, so the results show that XDG_CONFIG_HOME is
    // read at each lookup.
    const auto environment = platform::createSystemEnvironment();
    // An absolute XDG_CONFIG_HOME is used without its trailing slash; a relative or empty one
    // falls back to .config in HOME.
    const struct {
        const char* xdgConfigHome;
        QString appData;
    } cases[] = {
        {"/srv/usuarios/joao/config/", QStringLiteral("/srv/usuarios/joao/config")},
        {"config-relativa", home.path() + QStringLiteral("/.config")},
        {"", home.path() + QStringLiteral("/.config")},
    };
    for (const auto& c : cases) {
        const ScopedVariable xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        EXPECT_EQ(environment->variable(QStringLiteral("APPDATA")), c.appData) << c.xdgConfigHome;
    }
    // Names other than APPDATA are returned as the process environment holds them.
    const ScopedVariable other("VELT_TESTE", "valor");
    EXPECT_EQ(environment->variable(QStringLiteral("VELT_TESTE")), QStringLiteral("valor"));
}

// A service started without HOME gets its account's home, never "/".
TEST(EnvironmentTest, WithoutHomeTheAccountsOwnIsTaken) {
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    // An empty or relative HOME is passed over for the account's own home, cleaned the same way.
    for (const char* home : {"", "relativa"}) {
        const ScopedVariable homeVariable("HOME", home);
        EXPECT_EQ(platform::homeFolder(), QDir::cleanPath(QFile::decodeName(account->pw_dir)));
    }
    // An absolute HOME is used, with its trailing slash removed.
    const ScopedVariable set("HOME", "/srv/casa/");
    EXPECT_EQ(platform::homeFolder(), QStringLiteral("/srv/casa"));
}

} // namespace
