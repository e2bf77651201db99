#pragma once

#include "core/signing/PublicKey.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace core::signing {

class SecretKey;

// A minisign signature file: an untrusted comment; base64 of the algorithm
// ("ED": Ed25519 over the file's BLAKE2b-512 hash; "Ed", older: over the
// file itself), the key id and the signature; the trusted comment; base64 of
// the global signature, Ed25519 over the signature followed by the trusted
// comment, so that the comment cannot be changed either.
struct Signature {
    QByteArray algorithm;
    KeyId keyId{};
    std::array<unsigned char, 64> signature{};
    QByteArray untrustedComment;
    QByteArray trustedComment;
    std::array<unsigned char, 64> globalSignature{};

    // Throws Error naming the file when it is cut short or damaged.
    static Signature fromFileText(const QByteArray& text, const QString& path);
    static Signature fromFile(const QString& path);

    QByteArray fileText() const;
};

// Signs what data holds, hashing it as it is read; name is shown in errors.
Signature sign(const SecretKey& key, QIODevice& data, const QString& name,
               const QByteArray& trustedComment);
Signature signFile(const SecretKey& key, const QString& path, const QByteArray& trustedComment);

// Checks that the signature, made by key, is that of what data holds;
// throws Error saying why not: another key, a changed file, a changed
// trusted comment. name and signatureName are shown in errors.
void verify(const PublicKey& key, const Signature& signature, QIODevice& data, const QString& name,
            const QString& signatureName);
// verify for a file and its signature file; returns the trusted comment.
QByteArray verifyFile(const PublicKey& key, const QString& path, const QString& signaturePath);

} // namespace core::signing
