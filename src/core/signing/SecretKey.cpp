/*
 * Reads, writes and uses minisign secret keys through libsodium. fromFileText takes a comment line
 * and a base64 line, checks the three two-byte tags, undoes the scrypt XOR with a password only
 * when the key is protected, then checks a BLAKE2b checksum. fileText builds the same byte layout
 * in reverse, with a fresh salt each time. generate, publicKey and sign work only on the held key
 * id and 64-byte Ed25519 secret, which the destructor zeroes.
 */
#include "core/signing/SecretKey.h"

#include "core/signing/SigningSupport.h"
#include "core/support/Error.h"

#include <QDir>
#include <QtEndian>
#include <cstring>
#include <sodium.h>

namespace core::signing {
namespace {

constexpr char kSignatureAlgorithm[] = "Ed";
constexpr char kScrypt[] = "Sc";
constexpr char kChecksumAlgorithm[] = "B2";
constexpr qsizetype kSaltSize = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
// Three two-byte tags (algorithm, derivation, checksum), the salt, then the scrypt opslimit and
// memlimit as 8-byte little-endian values; with libsodium's 32-byte salt this is 54 bytes.
constexpr qsizetype kHeaderSize = 2 + 2 + 2 + kSaltSize + 8 + 8;
constexpr qsizetype kChecksumSize = crypto_generichash_BYTES;
// Key id (8), Ed25519 secret (64) and checksum (32 with libsodium's default hash size): 104 bytes,
// so a whole key decodes to 158 bytes.
constexpr qsizetype kKeyPartSize = 8 + 64 + kChecksumSize;
constexpr qsizetype kSize = kHeaderSize + kKeyPartSize;

const unsigned char* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// The stream the key part is XOR-ed with; throws Error when the system
// lacks the memory the derivation asks for.
QByteArray passwordStream(const QByteArray& password, const unsigned char* salt,
                          PasswordCost cost) {
    // The stream is exactly as long as the key part, so the XOR covers the id, the secret and the
    // checksum.
    QByteArray stream(kKeyPartSize, Qt::Uninitialized);
    if (crypto_pwhash_scryptsalsa208sha256(reinterpret_cast<unsigned char*>(stream.data()),
                                           stream.size(), password.constData(), password.size(),
                                           salt, cost.opsLimit, cost.memLimit) != 0)
        throw Error(QStringLiteral("Não há memória para derivar da senha a chave que cifra a "
                                   "chave secreta."));
    return stream;
}

// XOR is its own inverse, so the same call encrypts in fileText and decrypts in fromFileText; the
// stream must be at least keyPart's length.
void applyStream(QByteArray& keyPart, const QByteArray& stream) {
    for (qsizetype i = 0; i < keyPart.size(); ++i)
        keyPart[i] = char(keyPart.at(i) ^ stream.at(i));
}

// Because the checksum covers the id and secret, a wrong password, which XORs them into garbage,
// makes it fail to match.
QByteArray checksum(const KeyId& id, const std::array<unsigned char, 64>& secret) {
    QByteArray hash(kChecksumSize, Qt::Uninitialized);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, hash.size());
    // Length 2 leaves out the literal's terminating null.
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kSignatureAlgorithm),
                              2);
    crypto_generichash_update(&state, id.data(), id.size());
    crypto_generichash_update(&state, secret.data(), secret.size());
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
    return hash;
}

Error notASecretKey(const QString& path) {
    return Error(QStringLiteral("O arquivo %1 não é uma chave secreta do minisign.")
                     .arg(QDir::toNativeSeparators(path)));
}

} // namespace

PasswordCost PasswordCost::minisign() {
    return {crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE,
            crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE};
}

// Each copy zeroes its own secret when destroyed.
SecretKey::~SecretKey() {
    sodium_memzero(m_secret.data(), m_secret.size());
}

// The public key is dropped because the Ed25519 secret's second half holds it and publicKey
// derives it again; the key id is 8 random bytes.
SecretKey SecretKey::generate() {
    requireSodium();
    SecretKey key;
    std::array<unsigned char, 32> publicKey{};
    crypto_sign_keypair(publicKey.data(), key.m_secret.data());
    randombytes_buf(key.m_id.data(), key.m_id.size());
    return key;
}

SecretKey SecretKey::fromFile(const QString& path, const PasswordSource& password) {
    return fromFileText(readSmallSigningFile(path, QStringLiteral("a chave secreta")), path,
                        password);
}

SecretKey SecretKey::fromFileText(const QByteArray& text, const QString& path,
                                  const PasswordSource& password) {
    requireSodium();
    // Trailing blank lines are dropped, so a final newline or CR LF endings still leave exactly
    // two lines; trimming removes stray CRs.
    QList<QByteArray> lines = text.split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() != 2 || !lines.first().startsWith("untrusted comment: "))
        throw notASecretKey(path);
    // decodeBase64 returns empty for anything but exactly kSize strict bytes, so the empty check
    // also catches a wrong length.
    const QByteArray bytes = decodeBase64(lines.at(1).trimmed(), kSize);
    if (bytes.isEmpty() || !bytes.startsWith(kSignatureAlgorithm) ||
        bytes.mid(4, 2) != kChecksumAlgorithm)
        throw notASecretKey(path);

    const QByteArray derivation = bytes.mid(2, 2);
    // "Sc" means protected and two zero bytes mean unprotected; any other derivation is refused.
    const bool encrypted = derivation == kScrypt;
    if (!encrypted && derivation != QByteArray(2, '\0'))
        throw notASecretKey(path);
    QByteArray keyPart = bytes.mid(kHeaderSize);
    if (encrypted) {
        // The salt follows the three tags, and the two limits follow the salt. They are read from
        // the file, so keys written at a lower test cost still open.
        const auto* salt = bytesOf(bytes) + 6;
        const PasswordCost cost{qFromLittleEndian<quint64>(salt + kSaltSize),
                                qFromLittleEndian<quint64>(salt + kSaltSize + 8)};
        // The password source is called only here, so an unprotected key never asks for one.
        applyStream(keyPart, passwordStream(password(), salt, cost));
    }

    SecretKey key;
    std::memcpy(key.m_id.data(), keyPart.constData(), key.m_id.size());
    std::memcpy(key.m_secret.data(), keyPart.constData() + 8, key.m_secret.size());
    const QByteArray stored = keyPart.right(kChecksumSize);
    // The decrypted copy is wiped once the id, secret and checksum have been taken out of it.
    sodium_memzero(keyPart.data(), keyPart.size());
    // minisign's unprotected keys carry no checksum: zeros in its place.
    const bool checked = encrypted || stored != QByteArray(kChecksumSize, '\0');
    // With a password, a mismatch most likely means the password was wrong; without one, the bytes
    // themselves changed.
    if (checked && stored != checksum(key.m_id, key.m_secret)) {
        if (encrypted)
            throw Error(QStringLiteral("A senha não abre a chave secreta %1.")
                            .arg(QDir::toNativeSeparators(path)));
        throw Error(QStringLiteral("A chave secreta %1 está danificada.")
                        .arg(QDir::toNativeSeparators(path)));
    }
    return key;
}

PublicKey SecretKey::publicKey() const {
    PublicKey key;
    key.id = m_id;
    crypto_sign_ed25519_sk_to_pk(key.key.data(), m_secret.data());
    return key;
}

std::array<unsigned char, 64> SecretKey::sign(const QByteArray& message) const {
    std::array<unsigned char, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, bytesOf(message), message.size(),
                         m_secret.data());
    return signature;
}

// Always writes a real checksum. The random salt makes two texts of the same key and password
// differ; without a password, the salt and limits are zero bytes.
QByteArray SecretKey::fileText(const std::optional<QByteArray>& password, PasswordCost cost) const {
    requireSodium();
    QByteArray bytes(kSignatureAlgorithm);
    QByteArray keyPart(reinterpret_cast<const char*>(m_id.data()), m_id.size());
    keyPart.append(reinterpret_cast<const char*>(m_secret.data()), m_secret.size());
    keyPart.append(checksum(m_id, m_secret));
    if (password) {
        QByteArray salt(kSaltSize, Qt::Uninitialized);
        randombytes_buf(salt.data(), salt.size());
        bytes += kScrypt + QByteArray(kChecksumAlgorithm) + salt;
        QByteArray limits(16, Qt::Uninitialized);
        qToLittleEndian<quint64>(cost.opsLimit, limits.data());
        qToLittleEndian<quint64>(cost.memLimit, limits.data() + 8);
        bytes += limits;
        applyStream(keyPart, passwordStream(*password, bytesOf(salt), cost));
    } else {
        bytes += QByteArray(2, '\0') + kChecksumAlgorithm + QByteArray(kSaltSize + 16, '\0');
    }
    bytes += keyPart;
    // Wipes the plaintext or encrypted key part once it has been appended, and wipes the assembled
    // bytes after encoding.
    sodium_memzero(keyPart.data(), keyPart.size());
    const QByteArray comment = password ? "minisign encrypted secret key" : "minisign secret key";
    // The closing newline is dropped again by fromFileText's blank-line trimming.
    QByteArray text = "untrusted comment: " + comment + '\n' + bytes.toBase64() + '\n';
    sodium_memzero(bytes.data(), bytes.size());
    return text;
}

} // namespace core::signing
