// The trust rule judges a path as written: a link counts only where the
// folder holding it passed. The account nobody stands for an ordinary user
// who plants links in his own folder and in /tmp-like sticky folders.

#include "platform/TrustedPath.h"

#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::writeFileBytes;

namespace {

constexpr uid_t kNobody = 65534;

void own(const QString& path, uid_t owner, mode_t mode) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void link(const QString& target, const QString& at, uid_t owner = 0) {
    ASSERT_TRUE(QFile::link(target, at)) << at.toStdString();
    ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
}

// The superuser's folders raiz and funda/protegida, nobody's folder
// usuario, a sticky folder comum open to all, and the links between them.
class TrustedPathTest : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the owners of the folders are set by the superuser";
        for (const char* name :
             {"raiz", "raiz/sub", "funda/protegida", "usuario", "comum", "aberta"})
            QDir().mkpath(at(name));
        writeFileBytes(at("raiz/arquivo"), "raiz");
        writeFileBytes(at("raiz/x"), "raiz");
        writeFileBytes(at("funda/x"), "do usuario");
        own(at("funda/x"), kNobody, 0644);
        own(at("usuario"), kNobody, 0755);
        own(at("comum"), 0, 01777);
        own(at("aberta"), 0, 0775);
        link(at("raiz"), at("usuario/para_raiz"), kNobody);
        link(at("usuario"), at("raiz/para_usuario"));
        link(QStringLiteral("sub"), at("raiz/para_sub"));
        link(QStringLiteral("elo2"), at("raiz/elo1"));
        link(at("raiz/para_sub"), at("raiz/elo2"));
        link(at("raiz/para_usuario"), at("raiz/elo_usuario"));
        link(at("funda/protegida"), at("raiz/para_protegida"));
        link(QStringLiteral("laco"), at("raiz/laco"));
        link(at("raiz"), at("comum/do_superusuario"));
        link(at("raiz"), at("comum/de_nobody"), kNobody);
    }

    QString at(const QString& relative) const { return root.filePath(relative); }

    QTemporaryDir root;
};

TEST_F(TrustedPathTest, ALinkCountsOnlyWhereTheFolderHoldingItPassed) {
    const struct {
        const char* name;
        const char* path;
        uid_t account;
        const char* reason; // nullptr: the path passes
    } cases[] = {
        {"a root folder", "raiz/arquivo", 0, nullptr},
        {"a user's folder holding a link to a root folder", "usuario/para_raiz/arquivo", 0,
         "usuario pertence ao usuário nobody"},
        {"the same for the user's own work", "usuario/para_raiz/arquivo", kNobody, nullptr},
        {"a link in a root folder to a root folder", "raiz/para_sub/novo", 0, nullptr},
        {"a link in a root folder to a user's folder", "raiz/para_usuario/arquivo", 0,
         "usuario pertence ao usuário nobody"},
        {"a chain of links in root folders", "raiz/elo1/novo", 0, nullptr},
        {"a chain that ends in a user's folder", "raiz/elo_usuario/arquivo", 0,
         "usuario pertence ao usuário nobody"},
        // Taken for text, "para_protegida/.." would be raiz itself and x the
        // superuser's; the folder above the link's target holds nobody's x.
        {"\"..\" through a link", "raiz/para_protegida/../x", 0,
         "funda/x pertence ao usuário nobody"},
        {"a link loop", "raiz/laco/arquivo", 0, "passa por links demais"},
        {"the superuser's link in a sticky folder", "comum/do_superusuario/arquivo", 0, nullptr},
        {"another user's link in a sticky folder", "comum/de_nobody/arquivo", 0,
         "comum/de_nobody pertence ao usuário nobody"},
        {"a missing tail below a root folder", "raiz/falta/mais", 0, nullptr},
        {"a missing tail below a user's folder", "usuario/falta/mais", 0,
         "usuario pertence ao usuário nobody"},
        {"a folder a group may write", "aberta/novo", 0,
         "pode ser alterado por outros usuários (permissões 0775)"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const auto reason =
            platform::untrustedPathReason(at(QLatin1String(example.path)), example.account);
        if (!example.reason) {
            EXPECT_FALSE(reason) << reason->toStdString();
            continue;
        }
        EXPECT_TRUE(reason && reason->contains(QString::fromUtf8(example.reason)))
            << (reason ? reason->toStdString() : "passed");
    }
}

// The Firebird server's account writes on behalf of every database login, the
// repository's built-in one included (CREATE DATABASE makes a file of any
// name where that account may write): a folder of its own, or one its group
// may write, is trusted no more than a user's.
TEST_F(TrustedPathTest, TheFirebirdServersAccountIsNoException) {
    const passwd* server = ::getpwnam("firebird");
    if (server == nullptr)
        GTEST_SKIP() << "there is no firebird account (firebird3.0-server)";
    const struct {
        const char* folder;
        uid_t owner;
        mode_t mode;
        const char* reason;
    } cases[] = {
        {"raiz/TABDEF", server->pw_uid, 0750, "TABDEF pertence ao usuário firebird"},
        {"raiz/TABDEF_GRUPO", 0, 0770, "pode ser alterado por outros usuários (permissões 0770)"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.folder);
        const QByteArray folder = QFile::encodeName(at(QLatin1String(example.folder)));
        ASSERT_TRUE(QDir().mkpath(at(QLatin1String(example.folder))));
        ASSERT_EQ(::chown(folder.constData(), example.owner, server->pw_gid), 0);
        ASSERT_EQ(::chmod(folder.constData(), example.mode), 0);
        const auto reason = platform::untrustedPathReason(at(QLatin1String(example.folder)) +
                                                          QStringLiteral("/VERSAO.XML"));
        EXPECT_TRUE(reason && reason->contains(QString::fromUtf8(example.reason)))
            << (reason ? reason->toStdString() : "passed");
    }
}

// A database file is opened in place: a link where it goes is refused, even
// in the superuser's folder.
TEST_F(TrustedPathTest, ADatabaseFileIsNoLink) {
    writeFileBytes(at("raiz/TABEXE.FDB"), "base");
    link(at("raiz/TABEXE.FDB"), at("raiz/ligado.FDB"));
    EXPECT_FALSE(platform::untrustedDatabaseReason(at("raiz/TABEXE.FDB")));
    EXPECT_FALSE(platform::untrustedDatabaseReason(at("raiz/novo.FDB")));
    const auto linked = platform::untrustedDatabaseReason(at("raiz/ligado.FDB"));
    ASSERT_TRUE(linked);
    EXPECT_EQ(*linked, at("raiz/ligado.FDB") + QStringLiteral(" não é um arquivo"));
    const auto planted = platform::untrustedDatabaseReason(at("usuario/para_raiz/TABEXE.FDB"));
    ASSERT_TRUE(planted);
    EXPECT_TRUE(planted->contains(QStringLiteral("pertence ao usuário nobody")));
}

} // namespace
