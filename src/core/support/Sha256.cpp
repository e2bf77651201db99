/*
 * Streams bytes into an OpenSSL SHA-256 digest held behind a private Context, so the header needs
 * no OpenSSL types. The constructor initialises the digest, add feeds it, and finish returns it
 * and starts anew. ofFile opens a file and hands it to ofDevice, which reads it in 256 KiB pieces.
 */
#include "core/support/Sha256.h"

#include "core/support/Error.h"

#include <QDir>
#include <QFile>
#include <openssl/evp.h>

namespace core {
namespace {

QString readFailure(const QString& name, const QIODevice& device) {
    return QStringLiteral("Não foi possível ler o arquivo %1: %2")
        .arg(QDir::toNativeSeparators(name), device.errorString());
}

} // namespace

struct Sha256::Context {
    struct Deleter {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Deleter> digest{EVP_MD_CTX_new()};

    void begin() {
        // A context that could not be allocated or initialised is reported as bad_alloc.
        if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1)
            throw std::bad_alloc();
    }
};

Sha256::Sha256()
    : m_context(std::make_unique<Context>()) {
    m_context->begin();
}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes) {
    EVP_DigestUpdate(m_context->digest.get(), bytes.data(), std::size_t(bytes.size()));
}

QByteArray Sha256::finish() {
    // The buffer fits any digest and is then cut to what OpenSSL wrote, which is 32 bytes for
    // SHA-256.
    QByteArray result(EVP_MAX_MD_SIZE, '\0');
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context->digest.get(), reinterpret_cast<unsigned char*>(result.data()),
                       &size);
    result.truncate(int(size));
    // Initialising again lets the same object hash a new input.
    m_context->begin();
    return result;
}

QByteArray Sha256::ofDevice(QIODevice& device, const QString& name) {
    constexpr qint64 kPiece = 256 * 1024;
    Sha256 hash;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(piece.data(), kPiece);
        // read gives -1 on failure, reported with the device's own error text, and 0 at the end.
        if (got < 0)
            throw Error(readFailure(name, device));
        if (got == 0)
            break;
        hash.add(QByteArrayView(piece.constData(), got));
    }
    return hash.finish();
}

QByteArray Sha256::ofFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(readFailure(path, file));
    return ofDevice(file, path);
}

} // namespace core
