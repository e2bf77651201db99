/*
 * Converts minisign public keys between their text forms and the PublicKey struct. parsed decodes
 * one base64 line into the two-byte algorithm tag, the eight-byte key id and the 32-byte key.
 * fromBase64 and fromFile wrap it with different accepted inputs and error messages. base64 and
 * fileText rebuild the same layout for writing.
 */
#include "core/signing/PublicKey.h"

#include "core/signing/SigningSupport.h"
#include "core/support/Error.h"

#include <QDir>
#include <cstring>
#include <optional>

namespace core::signing {
namespace {

constexpr char kAlgorithm[] = "Ed";
// The decoded line is the tag, then the id, then the key, 42 bytes in all; the memcpy offsets 2
// and 10 below follow from this layout.
constexpr qsizetype kSize = 2 + 8 + 32;
constexpr char kCommentStart[] = "untrusted comment: ";

// The key of the line, or nothing when the line is not one.
std::optional<PublicKey> parsed(const QByteArray& line) {
    // An empty result, or one that does not begin with the tag, means the line is not a key.
    const QByteArray bytes = decodeBase64(line.trimmed(), kSize);
    if (bytes.isEmpty() || !bytes.startsWith(kAlgorithm))
        return std::nullopt;
    PublicKey key;
    std::memcpy(key.id.data(), bytes.constData() + 2, key.id.size());
    std::memcpy(key.key.data(), bytes.constData() + 10, key.key.size());
    return key;
}

} // namespace

QString keyIdText(const KeyId& id) {
    QString text;
    // Bytes are emitted from last to first, which prints the id as a little-endian number. Each
    // byte becomes two hex digits padded with zero, so 0x0a becomes "0A" after toUpper.
    for (auto byte = id.rbegin(); byte != id.rend(); ++byte)
        text += QStringLiteral("%1").arg(*byte, 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

PublicKey PublicKey::fromBase64(const QByteArray& line) {
    if (const auto key = parsed(line))
        return *key;
    // The message quotes at most the first 80 characters of the trimmed line.
    throw Error(QStringLiteral("A chave pública \"%1\" não é uma chave do minisign.")
                    .arg(QString::fromLatin1(line.trimmed().left(80))));
}

PublicKey PublicKey::fromFile(const QString& path) {
    const QByteArray text = readSmallSigningFile(path, QStringLiteral("a chave pública"));
    QList<QByteArray> lines = text.split('\n');
    // Trailing blank lines, including the empty piece after a final newline, are dropped, so files
    // with and without a final newline count the same lines.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    std::optional<PublicKey> key;
    // Two lines need the comment header first, and one line is the bare base64 form. Any other
    // count leaves key empty and ends in the error.
    if (lines.size() == 2 && lines.first().startsWith(kCommentStart))
        key = parsed(lines.at(1));
    else if (lines.size() == 1)
        key = parsed(lines.first());
    if (key)
        return *key;
    throw Error(QStringLiteral("O arquivo %1 não é uma chave pública do minisign.")
                    .arg(QDir::toNativeSeparators(path)));
}

QByteArray PublicKey::base64() const {
    QByteArray bytes(kAlgorithm);
    bytes.append(reinterpret_cast<const char*>(id.data()), id.size());
    bytes.append(reinterpret_cast<const char*>(key.data()), key.size());
    return bytes.toBase64();
}

QByteArray PublicKey::fileText() const {
    // Gives the two-line form that fromFile accepts, each line ended by LF.
    return kCommentStart + QByteArrayLiteral("minisign public key ") + keyIdText(id).toLatin1() +
           '\n' + base64() + '\n';
}

} // namespace core::signing
