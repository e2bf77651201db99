/*
 * Parses, writes, makes and checks minisign signature files. sign streams the data through
 * BLAKE2b-512 and signs the hash as "ED", then signs the signature followed by the trusted comment
 * as the global signature. verify checks the key id, rebuilds the message by algorithm (the hash
 * for "ED", the whole content for older "Ed") and checks both signatures. Data is read from the
 * device's current position to its end; signFile and verifyFile open files and delegate.
 */
#include "core/signing/Signature.h"

#include "core/signing/SecretKey.h"
#include "core/signing/SigningSupport.h"
#include "core/support/Error.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <sodium.h>

namespace core::signing {
namespace {

constexpr char kHashed[] = "ED";
constexpr char kLegacy[] = "Ed";
constexpr char kUntrusted[] = "untrusted comment: ";
constexpr char kTrusted[] = "trusted comment: ";
// Algorithm tag (2), key id (8) and Ed25519 signature (64): 74 decoded bytes.
constexpr qsizetype kSignatureSize = 2 + 8 + 64;
constexpr qint64 kChunk = 64 * 1024;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

Error readFailure(const QString& name, const QIODevice& data) {
    return Error(
        QStringLiteral("Não foi possível ler %1: %2").arg(shown(name), data.errorString()));
}

// BLAKE2b-512 of what data holds from where it stands, read in chunks.
QByteArray hashOf(QIODevice& data, const QString& name) {
    crypto_generichash_state state;
    // BYTES_MAX gives the 64-byte, 512-bit digest that "ED" signatures sign.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 count = data.read(chunk.data(), chunk.size());
        // read returns -1 on error and 0 at the end.
        if (count < 0)
            throw readFailure(name, data);
        if (count == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()),
                                  count);
    }
    QByteArray hash(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
    return hash;
}

// The older signatures sign the file itself, which Ed25519 needs whole.
QByteArray wholeOf(QIODevice& data, const QString& name) {
    QByteArray whole;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 count = 0;
    // The whole content is kept in memory because Ed25519 verification needs the entire message.
    while ((count = data.read(chunk.data(), chunk.size())) > 0)
        whole.append(chunk.constData(), count);
    if (count < 0)
        throw readFailure(name, data);
    return whole;
}

QByteArray bytes(const std::array<unsigned char, 64>& array) {
    return QByteArray(reinterpret_cast<const char*>(array.data()), array.size());
}

bool verifies(const std::array<unsigned char, 64>& signature, const QByteArray& message,
              const PublicKey& key) {
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       message.size(), key.key.data()) == 0;
}

void openForReading(QFile& file) {
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível abrir %1: %2")
                        .arg(shown(file.fileName()), file.errorString()));
}

} // namespace

Signature Signature::fromFileText(const QByteArray& text, const QString& path) {
    // Both errors are built first because several checks below throw them.
    const Error cutShort(
        QStringLiteral("A assinatura %1 está incompleta: o arquivo termina antes do fim.")
            .arg(shown(path)));
    const Error damaged(QStringLiteral("A assinatura %1 está danificada.").arg(shown(path)));
    // Only one trailing empty line is removed, so "a\nb\nc\nd\n" gives four lines, and a blank
    // fifth line counts as extra. Chopping CRs lets CR LF files read.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Fewer than four lines means the file was cut short; more lines, or a missing prefix, means
    // it is damaged.
    if (lines.size() < 4)
        throw cutShort;
    if (lines.size() > 4 || !lines.at(0).startsWith(kUntrusted) ||
        !lines.at(2).startsWith(kTrusted))
        throw damaged;

    Signature signature;
    signature.untrustedComment = lines.at(0).mid(qstrlen(kUntrusted));
    signature.trustedComment = lines.at(2).mid(qstrlen(kTrusted));
    // Each line must decode to exactly its size, 74 and 64 bytes, or it comes back empty.
    const QByteArray main = decodeBase64(lines.at(1), kSignatureSize);
    const QByteArray global = decodeBase64(lines.at(3), 64);
    // A file that stops inside its last line was cut while written or copied.
    if (global.isEmpty() && !text.endsWith('\n'))
        throw cutShort;
    if (main.isEmpty() || global.isEmpty())
        throw damaged;
    signature.algorithm = main.left(2);
    // Both algorithms are accepted here; verify picks the matching message.
    if (signature.algorithm != kHashed && signature.algorithm != kLegacy)
        throw damaged;
    // The key id sits after the two-byte tag, and the signature after the 8-byte id.
    std::memcpy(signature.keyId.data(), main.constData() + 2, signature.keyId.size());
    std::memcpy(signature.signature.data(), main.constData() + 10, signature.signature.size());
    std::memcpy(signature.globalSignature.data(), global.constData(),
                signature.globalSignature.size());
    return signature;
}

Signature Signature::fromFile(const QString& path) {
    return fromFileText(readSmallSigningFile(path, QStringLiteral("a assinatura")), path);
}

// Lines end with LF only; the comments are stored without their prefixes, so fromFileText reads
// this text back unchanged.
QByteArray Signature::fileText() const {
    QByteArray main = algorithm;
    main.append(reinterpret_cast<const char*>(keyId.data()), keyId.size());
    main.append(bytes(signature));
    return kUntrusted + untrustedComment + '\n' + main.toBase64() + '\n' + kTrusted +
           trustedComment + '\n' + bytes(globalSignature).toBase64() + '\n';
}

Signature sign(const SecretKey& key, QIODevice& data, const QString& name,
               const QByteArray& trustedComment) {
    requireSodium();
    // A line break would split the comment and leave a file fromFileText refuses as having more
    // than four lines.
    if (trustedComment.contains('\n') || trustedComment.contains('\r'))
        throw Error(QStringLiteral("O comentário confiável de uma assinatura é uma linha só."));
    Signature signature;
    signature.algorithm = kHashed;
    signature.keyId = key.id();
    signature.signature = key.sign(hashOf(data, name));
    signature.untrustedComment = "signature from minisign secret key";
    signature.trustedComment = trustedComment;
    // The raw 64 signature bytes followed by the comment: the same concatenation verify checks.
    signature.globalSignature = key.sign(bytes(signature.signature) + trustedComment);
    return signature;
}

Signature signFile(const SecretKey& key, const QString& path, const QByteArray& trustedComment) {
    QFile file(path);
    openForReading(file);
    return sign(key, file, path, trustedComment);
}

void verify(const PublicKey& key, const Signature& signature, QIODevice& data, const QString& name,
            const QString& signatureName) {
    requireSodium();
    // Comparing the ids first turns a signature from another key into an error that names both
    // ids.
    if (signature.keyId != key.id)
        throw Error(QStringLiteral("A assinatura %1 foi feita pela chave %2, não pela chave %3.")
                        .arg(shown(signatureName), keyIdText(signature.keyId), keyIdText(key.id)));
    QByteArray message;
    if (signature.algorithm == kHashed) {
        message = hashOf(data, name);
    } else {
        message = wholeOf(data, name);
    }
    // The content is checked before the trusted comment, so a changed file is reported as such.
    if (!verifies(signature.signature, message, key))
        throw Error(QStringLiteral("O arquivo %1 não confere com a assinatura %2: foi alterado "
                                   "depois de assinado, ou a assinatura está danificada.")
                        .arg(shown(name), shown(signatureName)));
    if (!verifies(signature.globalSignature, bytes(signature.signature) + signature.trustedComment,
                  key))
        throw Error(QStringLiteral("O comentário confiável da assinatura %1 foi alterado.")
                        .arg(shown(signatureName)));
}

// The signature is parsed before the data file is opened, so a bad signature file is reported
// first; the comment is returned only after both checks pass.
QByteArray verifyFile(const PublicKey& key, const QString& path, const QString& signaturePath) {
    const Signature signature = Signature::fromFile(signaturePath);
    QFile file(path);
    openForReading(file);
    verify(key, signature, file, path, signaturePath);
    return signature.trustedComment;
}

} // namespace core::signing
