#pragma once

#include "core/signing/PublicKey.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace core::signing {

// The cost of deriving the key that encrypts a secret key from its
// password (scrypt): minisign's own for the keys this program writes, far
// lower in the tests.
struct PasswordCost {
    quint64 opsLimit = 0;
    quint64 memLimit = 0;

    static PasswordCost minisign();
};

// Asked only for a key that is protected by a password.
using PasswordSource = std::function<QByteArray()>;

// A minisign secret key: its key id and its Ed25519 secret key (the seed
// followed by the public key). Its file holds, in base64: "Ed", the
// derivation "Sc" (scrypt) or two zero bytes (no password), the checksum
// "B2", the salt, the derivation's two limits, then the key id, the secret
// key and the checksum (BLAKE2b-256 of "Ed", the key id and the secret key),
// these three encrypted by the scrypt stream of the password.
class SecretKey {
public:
    static SecretKey generate();
    // Throws Error naming the file: not a key, a wrong password, damaged.
    static SecretKey fromFile(const QString& path, const PasswordSource& password);
    static SecretKey fromFileText(const QByteArray& text, const QString& path,
                                  const PasswordSource& password);

    SecretKey(const SecretKey& other) = default;
    SecretKey& operator=(const SecretKey& other) = default;
    ~SecretKey();

    const KeyId& id() const { return m_id; }
    PublicKey publicKey() const;
    // Ed25519's detached signature of message.
    std::array<unsigned char, 64> sign(const QByteArray& message) const;

    // The file's text; without a password, an unprotected key as
    // "minisign -G -W" writes it.
    QByteArray fileText(const std::optional<QByteArray>& password,
                        PasswordCost cost = PasswordCost::minisign()) const;

private:
    SecretKey() = default;

    KeyId m_id{};
    std::array<unsigned char, 64> m_secret{};
};

} // namespace core::signing
