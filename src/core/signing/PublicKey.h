#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace core::signing {

// The eight bytes minisign draws for a key pair, found in both keys and in
// every signature, so that a signature names the key that made it.
using KeyId = std::array<unsigned char, 8>;

// How minisign shows a key id: the eight bytes as one little-endian number
// in hexadecimal ("F59CB949F4316FC1").
QString keyIdText(const KeyId& id);

// A minisign public key: "Ed", the key id and the Ed25519 public key, in
// base64 on the second line of its file, under "untrusted comment: minisign
// public key ID".
struct PublicKey {
    KeyId id{};
    std::array<unsigned char, 32> key{};

    // The base64 line alone, as atualizador.ini holds it; throws Error.
    static PublicKey fromBase64(const QByteArray& line);
    // A public key file; also a file holding only the base64 line. Throws
    // Error naming the file.
    static PublicKey fromFile(const QString& path);

    QByteArray base64() const;
    QByteArray fileText() const;
};

} // namespace core::signing
