/*
 * Checks that the signing types agree with the minisign program, run through runMinisign. Keys
 * minisign makes, with and without a password, are read here. Keys written here are used by
 * minisign to sign. Signatures made by either side verify on the other, including minisign's older
 * signatures of the whole file. It also signs data from a device that can be read only once. Each
 * kind of failure must give its own message: wrong key, changed data or trusted comment, short or
 * damaged signature, damaged key.
 */
#include "core/signing/PublicKey.h"
#include "core/signing/SecretKey.h"
#include "core/signing/Signature.h"
#include "core/support/Error.h"
#include "support/ErrorText.h"
#include "support/FileContents.h"
#include "support/MinisignProgram.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace core::signing;
using testing_support::runMinisign;

using testing_support::errorOf;
using testing_support::fileBytes;

namespace {

// scrypt's interactive limits: minisign's own take a gigabyte and seconds.
constexpr PasswordCost kLightCost{524288, 16777216};

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A source that fails the test if it is ever called, proving no password is asked for an
// unprotected key.
PasswordSource never() {
    return [] {
        ADD_FAILURE() << "a password was asked for an unprotected key";
        return QByteArray();
    };
}

// Captures the password by value, so the source stays valid after the argument is gone.
PasswordSource constant(const QByteArray& password) {
    return [password] {
        return password;
    };
}

// Data that can be read once only, like a download as it arrives.
class OneWayData : public QIODevice {
public:
    explicit OneWayData(QByteArray data)
        : m_data(std::move(data)) {
        // Opens itself in the constructor, so it can be read as soon as it is built.
        open(QIODevice::ReadOnly);
    }
    // Sequential devices cannot seek or be reset, so a reader must finish in one pass.
    bool isSequential() const override { return true; }

protected:
    // mid gives fewer bytes near the end and none past it, so a read at the end returns 0 and the
    // reader sees end of data.
    qint64 readData(char* buffer, qint64 size) override {
        const QByteArray part = m_data.mid(m_at, size);
        std::memcpy(buffer, part.constData(), part.size());
        m_at += part.size();
        return part.size();
    }
    // -1 reports every write as failed; the device is read-only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};

class MinisignFormatsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // A file to sign, with a byte of every value.
    QString dataFile() {
        QByteArray data;
        // Seven is odd, so i*7 modulo 256 visits all 256 byte values in each run of 256, and 70000
        // bytes cover them many times.
        for (int i = 0; i < 70000; ++i)
            data.append(char(i * 7));
        writeFile(path(QStringLiteral("dados.exe")), data);
        return path(QStringLiteral("dados.exe"));
    }

    QTemporaryDir dir;
};

TEST_F(MinisignFormatsTest, KeysMadeByMinisignAreRead) {
    // -W makes a key with no password, so never() can check that reading it asks for none.
    const auto made = runMinisign({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                                   path(QStringLiteral("w.pub")), QStringLiteral("-s"),
                                   path(QStringLiteral("w.key"))});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const SecretKey unprotected = SecretKey::fromFile(path(QStringLiteral("w.key")), never());
    const PublicKey publicKey = PublicKey::fromFile(path(QStringLiteral("w.pub")));
    EXPECT_EQ(unprotected.publicKey().key, publicKey.key);
    EXPECT_EQ(unprotected.id(), publicKey.id);
    EXPECT_EQ(publicKey.fileText(), fileBytes(path(QStringLiteral("w.pub"))));
    // The second line of a public key file is the bare base64 key. Both fromBase64 and a file
    // holding only that line must read it.
    const QByteArray line = fileBytes(path(QStringLiteral("w.pub"))).split('\n').at(1);
    EXPECT_EQ(PublicKey::fromBase64(line).key, publicKey.key);
    writeFile(path(QStringLiteral("bare.pub")), line + '\n');
    EXPECT_EQ(PublicKey::fromFile(path(QStringLiteral("bare.pub"))).key, publicKey.key);

    // minisign asks for the password twice on its standard input.
    const auto protectedMade =
        runMinisign({QStringLiteral("-G"), QStringLiteral("-p"), path(QStringLiteral("p.pub")),
                     QStringLiteral("-s"), path(QStringLiteral("p.key"))},
                    "senha boa\nsenha boa\n");
    ASSERT_EQ(protectedMade.exitCode, 0) << protectedMade.err.toStdString();
    const SecretKey opened =
        SecretKey::fromFile(path(QStringLiteral("p.key")), constant("senha boa"));
    EXPECT_EQ(opened.publicKey().key, PublicKey::fromFile(path(QStringLiteral("p.pub"))).key);
    // A wrong password gives a message naming the key file.
    EXPECT_EQ(
        errorOf(
            [&] { SecretKey::fromFile(path(QStringLiteral("p.key")), constant("senha ruim")); }),
        QStringLiteral("A senha não abre a chave secreta %1.").arg(path(QStringLiteral("p.key"))));
}

TEST_F(MinisignFormatsTest, KeysWeWriteSignWithMinisign) {
    const QString data = dataFile();
    for (const bool withPassword : {false, true}) {
        SCOPED_TRACE(withPassword);
        const SecretKey key = SecretKey::generate();
        const std::optional<QByteArray> password =
            withPassword ? std::optional<QByteArray>("s3nha") : std::nullopt;
        // The same key is written unprotected in the first round and with "s3nha" in the second.
        writeFile(path(QStringLiteral("our.key")), key.fileText(password, kLightCost));
        writeFile(path(QStringLiteral("our.pub")), key.publicKey().fileText());
        const auto signedByMinisign = runMinisign(
            {QStringLiteral("-S"), QStringLiteral("-s"), path(QStringLiteral("our.key")),
             QStringLiteral("-m"), data, QStringLiteral("-t"), QStringLiteral("ok")},
            withPassword ? "s3nha\n" : "");
        ASSERT_EQ(signedByMinisign.exitCode, 0) << signedByMinisign.err.toStdString();
        // verifyFile returns the trusted comment, here the text given to minisign with -t.
        EXPECT_EQ(verifyFile(key.publicKey(), data, data + QStringLiteral(".minisig")), "ok");
        // And read back by us, as minisign reads it.
        const SecretKey again = SecretKey::fromFile(path(QStringLiteral("our.key")),
                                                    withPassword ? constant("s3nha") : never());
        EXPECT_EQ(again.publicKey().key, key.publicKey().key);
    }
}

TEST_F(MinisignFormatsTest, SignaturesVerifyBothWays) {
    const QString data = dataFile();
    ASSERT_EQ(runMinisign({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                           path(QStringLiteral("m.pub")), QStringLiteral("-s"),
                           path(QStringLiteral("m.key"))})
                  .exitCode,
              0);
    const PublicKey publicKey = PublicKey::fromFile(path(QStringLiteral("m.pub")));

    // minisign's signatures, of the hash and (-l) the older ones of the file.
    for (const QString& legacy : {QString(), QStringLiteral("-l")}) {
        QStringList arguments = {QStringLiteral("-S"),
                                 QStringLiteral("-s"),
                                 path(QStringLiteral("m.key")),
                                 QStringLiteral("-m"),
                                 data,
                                 QStringLiteral("-t"),
                                 QStringLiteral("versão 7")};
        if (!legacy.isEmpty())
            arguments << legacy;
        ASSERT_EQ(runMinisign(arguments).exitCode, 0);
        // The algorithm field tells the two kinds apart: "ED" for the hashed signature and "Ed"
        // for the older one.
        EXPECT_EQ(Signature::fromFile(data + QStringLiteral(".minisig")).algorithm,
                  legacy.isEmpty() ? "ED" : "Ed");
        EXPECT_EQ(verifyFile(publicKey, data, data + QStringLiteral(".minisig")),
                  QStringLiteral("versão 7").toUtf8());
    }

    // Ours, checked by minisign.
    const SecretKey key = SecretKey::fromFile(path(QStringLiteral("m.key")), never());
    writeFile(path(QStringLiteral("ours.minisig")),
              signFile(key, data, "timestamp:1\tfile:dados.exe").fileText());
    const auto checked = runMinisign({QStringLiteral("-V"), QStringLiteral("-m"), data,
                                      QStringLiteral("-x"), path(QStringLiteral("ours.minisig")),
                                      QStringLiteral("-p"), path(QStringLiteral("m.pub"))});
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    // minisign prints the trusted comment of a signature it accepts, so finding it shows it read
    // ours intact.
    EXPECT_TRUE(checked.out.contains(QStringLiteral("timestamp:1\tfile:dados.exe")))
        << checked.out.toStdString();
}

TEST_F(MinisignFormatsTest, SignsDataAsItIsRead) {
    const SecretKey key = SecretKey::generate();
    const QByteArray data(300000, 'v');
    OneWayData once(data);
    // 300000 bytes are signed from a device that cannot be rewound. Verifying the same bytes from
    // a fresh buffer shows all of them went into the signature.
    const Signature signature = sign(key, once, QStringLiteral("dados"), "c");
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_NO_THROW(verify(key.publicKey(), signature, buffer, QStringLiteral("dados"),
                           QStringLiteral("dados.minisig")));
}

TEST_F(MinisignFormatsTest, FailuresSayWhy) {
    const SecretKey key = SecretKey::generate();
    const QByteArray data = "conteúdo publicado";
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray good = sign(key, buffer, QStringLiteral("a"), "comentário").fileText();
    // The signature text has four lines: untrusted comment, base64 signature, trusted comment and
    // the signature over the trusted comment.
    const QList<QByteArray> lines = good.split('\n');

    struct Case {
        const char* what;
        QByteArray signature;
        QByteArray data;
        PublicKey key;
        QString error;
    };
    const QString name = QStringLiteral("dados.exe");
    const QString signatureName = QStringLiteral("dados.exe.minisig");
    const QByteArray changedComment =
        lines.at(0) + '\n' + lines.at(1) + "\ntrusted comment: outro\n" + lines.at(3) + '\n';
    QByteArray unknownAlgorithm = QByteArray::fromBase64(lines.at(1));
    // The second decoded byte belongs to the algorithm name, so setting it to X gives a name the
    // reader does not know.
    unknownAlgorithm[1] = 'X';
    const QByteArray damaged = lines.at(0) + '\n' + unknownAlgorithm.toBase64() + '\n' +
                               lines.at(2) + '\n' + lines.at(3) + '\n';
    // Each expected text is only the start of the message (see startsWith below), so messages may
    // go on with details.
    const Case cases[] = {
        {"another key", good, data, SecretKey::generate().publicKey(),
         QStringLiteral("A assinatura %1 foi feita pela chave %2, não pela chave ")
             .arg(signatureName, keyIdText(key.id()))},
        {"changed file", good, data + ' ', key.publicKey(),
         QStringLiteral("O arquivo %1 não confere com a assinatura %2").arg(name, signatureName)},
        {"changed trusted comment", changedComment, data, key.publicKey(),
         QStringLiteral("O comentário confiável da assinatura %1 foi alterado.")
             .arg(signatureName)},
        {"cut short", good.left(good.size() - 10), data, key.publicKey(),
         QStringLiteral("A assinatura %1 está incompleta").arg(signatureName)},
        {"two lines", lines.at(0) + '\n' + lines.at(1) + '\n', data, key.publicKey(),
         QStringLiteral("A assinatura %1 está incompleta").arg(signatureName)},
        {"damaged", damaged, data, key.publicKey(),
         QStringLiteral("A assinatura %1 está danificada.").arg(signatureName)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer signedData;
        signedData.setData(c.data);
        signedData.open(QIODevice::ReadOnly);
        const QString error = errorOf([&] {
            verify(c.key, Signature::fromFileText(c.signature, signatureName), signedData, name,
                   signatureName);
        });
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    }
}

TEST_F(MinisignFormatsTest, DamagedKeysAreRefused) {
    const SecretKey key = SecretKey::generate();
    // The second line of an unprotected secret key file is decoded, and one bit is flipped 40
    // bytes from its end. Reading it must report a damaged key rather than load it.
    QByteArray bytes = QByteArray::fromBase64(key.fileText(std::nullopt).split('\n').at(1));
    bytes[bytes.size() - 40] = char(bytes.at(bytes.size() - 40) ^ 1);
    const QByteArray damaged = "untrusted comment: x\n" + bytes.toBase64() + '\n';
    EXPECT_EQ(errorOf([&] { SecretKey::fromFileText(damaged, QStringLiteral("k.key"), never()); }),
              QStringLiteral("A chave secreta k.key está danificada."));
    // A public key file offered as a secret key is refused as not a minisign secret key.
    EXPECT_EQ(errorOf([&] {
                  SecretKey::fromFileText(key.publicKey().fileText(), QStringLiteral("k.pub"),
                                          never());
              }),
              QStringLiteral("O arquivo k.pub não é uma chave secreta do minisign."));
    EXPECT_TRUE(errorOf([] {
                    // A short base64 text is refused as a public key, and the message quotes it.
                    PublicKey::fromBase64("RWQ0d5a3+rOApxQZQrt9");
                }).startsWith(QStringLiteral("A chave pública \"RWQ0d5a3+rOApxQZQrt9\" não é")));
}

} // namespace
