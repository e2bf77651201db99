#pragma once

#include <QByteArray>
#include <QString>

namespace core::signing {

// Starts libsodium once; throws Error when it cannot (no source of random
// numbers).
void requireSodium();

// The bytes of a base64 text, or nothing (an empty array) when the text is
// not strict base64 of exactly size bytes.
QByteArray decodeBase64(const QByteArray& text, qsizetype size);

// A file of at most a few kilobytes (a key or a signature); throws Error
// naming the file, with what describes it ("a chave pública").
QByteArray readSmallSigningFile(const QString& path, const QString& what);

} // namespace core::signing
