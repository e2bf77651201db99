/*
 * Tests writeKeyPair, which writes a secret key file and its public key file. The secret file ends
 * with mode 0600 and the public file with 0644, even when it replaces a more open file. Existing
 * files are left as they are unless replace is asked. A secret file owned by another user, or a
 * link standing in its place, is refused with nothing written. SetUp fixes the umask so the modes
 * are predictable, and TearDown puts it back.
 */
#include "core/signing/KeyPairFiles.h"

#include "core/support/Error.h"
#include "support/ErrorText.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace core::signing;

using testing_support::errorOf;
using testing_support::fileBytes;

namespace {

// The password cost handed to writeKeyPair each time the secret key is protected with "pw".
constexpr PasswordCost kLightCost{524288, 16777216};

// Permission bits, including setuid, setgid and sticky, of the path itself; lstat does not follow
// a link. Gives 0 when the path cannot be examined.
unsigned modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on after a
// failed open.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

class KeyPairFilesTest : public ::testing::Test {
protected:
    // umask 022 makes 0644 the expected mode of a new public key file.
    void SetUp() override { m_umask = ::umask(022); }
    void TearDown() override { ::umask(m_umask); }

    void write(bool replace) const {
        writeKeyPair(key, secret, publicKey, QByteArray("pw"), replace, kLightCost);
    }

    QTemporaryDir dir;
    // dir is declared first, so it exists when these members call filePath.
    const QString secret = dir.filePath(QStringLiteral("velt.key"));
    const QString publicKey = dir.filePath(QStringLiteral("velt.pub"));
    const SecretKey key = SecretKey::generate();
    mode_t m_umask = 0;
};

TEST_F(KeyPairFilesTest, TheSecretKeyIsTheOwnersAlone) {
    write(false);
    EXPECT_EQ(modeOf(secret), 0600u);
    EXPECT_EQ(modeOf(publicKey), 0644u);
    EXPECT_EQ(SecretKey::fromFile(secret, [] { return QByteArray("pw"); }).publicKey().key,
              key.publicKey().key);

    // A replaced file others could read gives its mode to no secret key.
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0644), 0);
    // Replacing a 0644 secret file must still leave 0600, so the old file's mode is not carried
    // over.
    write(true);
    EXPECT_EQ(modeOf(secret), 0600u);
}

// The public file exists and write(false) fails without creating the secret file either. Both
// names are checked before anything is written.
TEST_F(KeyPairFilesTest, NothingIsOverwrittenUnlessAsked) {
    writeFile(publicKey, "a publisher's old key\n");
    EXPECT_EQ(errorOf([this] { write(false); }),
              QStringLiteral("O arquivo %1 já existe: nada foi gravado.")
                  .arg(QDir::toNativeSeparators(publicKey)));
    EXPECT_FALSE(QFile::exists(secret));
    EXPECT_EQ(fileBytes(publicKey), "a publisher's old key\n");
    write(true);
    EXPECT_EQ(fileBytes(publicKey), key.publicKey().fileText());
}

// Giving a file to another user needs root; chown hands the secret file to other ids, and
// write(true) must refuse it and keep its bytes.
TEST_F(KeyPairFilesTest, NeverGivesTheSecretKeyToAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    writeFile(secret, "nobody's file\n");
    ASSERT_EQ(::chown(QFile::encodeName(secret).constData(), 65534, 65534), 0);
    EXPECT_EQ(errorOf([this] { write(true); }),
              QStringLiteral("O arquivo %1 pertence a outro usuário: a chave secreta não foi "
                             "gravada nele.")
                  .arg(QDir::toNativeSeparators(secret)));
    EXPECT_EQ(fileBytes(secret), "nobody's file\n");
}

// With or without replace, a link in place of the secret file is refused. The link's target keeps
// its bytes, the link stays a link and no public key is written.
TEST_F(KeyPairFilesTest, NeverWritesThroughALink) {
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    writeFile(target, "someone else's file\n");
    ASSERT_TRUE(QFile::link(target, secret));
    for (const bool replace : {false, true}) {
        EXPECT_EQ(errorOf([this, replace] { write(replace); }),
                  QStringLiteral("%1 não é um arquivo comum (é um link, uma pasta ou outra coisa): "
                                 "nada foi gravado.")
                      .arg(QDir::toNativeSeparators(secret)));
    }
    EXPECT_EQ(fileBytes(target), "someone else's file\n");
    EXPECT_TRUE(QFileInfo(secret).isSymLink());
    EXPECT_FALSE(QFile::exists(publicKey));
}

} // namespace
