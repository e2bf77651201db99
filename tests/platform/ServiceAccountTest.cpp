#include "platform/ServiceAccount.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(ServiceAccountTest, ADomainAccountIsFoundByItsUserName) {
    // Only the user name after the backslash is looked up, but the failure message still quotes
    // the name as it was given.
    const auto unknown = platform::localAccount(QStringLiteral("EMPRESA\\ninguem_velt_x"));
    ASSERT_TRUE(std::holds_alternative<QString>(unknown));
    EXPECT_EQ(std::get<QString>(unknown),
              QStringLiteral("A conta EMPRESA\\ninguem_velt_x não existe neste sistema."));

    const passwd* own = ::getpwuid(::geteuid());
    ASSERT_NE(own, nullptr);
    // The running user's own name, prefixed with a domain, must still find that user, which is
    // confirmed through the home folder.
    const auto found =
        platform::localAccount(QStringLiteral("EMPRESA\\") + QString::fromLocal8Bit(own->pw_name));
    ASSERT_TRUE(std::holds_alternative<platform::LocalAccount>(found));
    EXPECT_EQ(std::get<platform::LocalAccount>(found).home, QString::fromLocal8Bit(own->pw_dir));
}

// Run as the superuser (as the service is), a child takes the account.
TEST(ServiceAccountTest, TheChildRunsAsTheAccount) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs the superuser and the account nobody";
    const uid_t uid = nobody->pw_uid;
    const auto account = platform::localAccount(QStringLiteral("nobody"));
    ASSERT_TRUE(std::holds_alternative<platform::LocalAccount>(account));
    QProcess process;
    // Qt runs the modifier in the child after the fork and before the exec, so only the id process
    // changes account, and id -u prints the uid it ended up with.
    process.setChildProcessModifier(std::get<platform::LocalAccount>(account).switchTo);
    process.start(QStringLiteral("id"), {QStringLiteral("-u")});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), QByteArray::number(uid));
}

} // namespace
