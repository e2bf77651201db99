/*
 * Helpers shared by the key and signature code: starting libsodium, strict fixed-size base64
 * decoding, and reading a size-capped file whose read statuses become Portuguese error messages
 * naming the file.
 */
#include "core/signing/SigningSupport.h"

#include "core/support/Error.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <cstring>
#include <sodium.h>

namespace core::signing {
namespace {

// Keys and signatures take a few hundred bytes; a trusted comment may be
// longer, never this long.
constexpr qint64 kMaxSigningFileSize = 64 * 1024;

} // namespace

void requireSodium() {
    // sodium_init returns 1 when already started, so repeated calls succeed; only a negative
    // result fails.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de criptografia."));
}

QByteArray decodeBase64(const QByteArray& text, qsizetype size) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding rejects non-canonical text: "QUJ=" decodes to the same two bytes as "QUI=" but
    // re-encodes as "QUI=", so it is refused.
    if (!decoded || decoded.decoded.size() != size || decoded.decoded.toBase64() != text)
        return {};
    return decoded.decoded;
}

QByteArray readSmallSigningFile(const QString& path, const QString& what) {
    const platform::SmallFileRead read = platform::readSmallFile(path, kMaxSigningFileSize);
    const QString shown = QDir::toNativeSeparators(path);
    // Capitalises the description for sentence starts: "a chave pública" becomes "A chave
    // pública".
    const QString subject = what.left(1).toUpper() + what.mid(1);
    switch (read.status) {
    case platform::SmallFileRead::Status::Read:
        return read.content;
    case platform::SmallFileRead::Status::Missing:
        throw Error(QStringLiteral("Não existe %1 %2.").arg(what, shown));
    case platform::SmallFileRead::Status::NotRegularFile:
        throw Error(QStringLiteral("%1 %2 não é um arquivo comum.").arg(subject, shown));
    case platform::SmallFileRead::Status::TooLarge:
        throw Error(QStringLiteral("%1 %2 é grande demais.").arg(subject, shown));
    // Failed falls through to the throw after the switch, which reports the system's error text.
    case platform::SmallFileRead::Status::Failed:
        break;
    }
    throw Error(QStringLiteral("Não foi possível ler %1 %2: %3")
                    .arg(what, shown, QString::fromLocal8Bit(strerror(read.systemError))));
}

} // namespace core::signing
