/*
 * Accepts a publication only when its manifest is signed by one of the configured keys, has not
 * expired, and has a sequence no lower than the one recorded for that key. accept runs these
 * checks in order and builds the object only when all of them pass. recordSequence is a separate
 * call that stores the sequence in the program folder, so that later calls to accept compare
 * against it. The kept manifest then gives the size and digest of each file.
 */
#include "core/install/SignedPublication.h"

#include "core/settings/IniFile.h"
#include "core/settings/UpdaterConfig.h"
#include "core/signing/Signature.h"
#include "core/support/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {
namespace {

// This is the section of the sequences file; each entry's key is a key id's text, and its value is
// the last sequence accepted for that key.
const QString kSequences = QStringLiteral("Sequencia");

// The manifest's bytes, read once: the signature is checked over the very
// bytes that are then parsed.
QByteArray manifestBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("ela não está assinada: falta o manifesto %1 (%2)")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Reading one byte past the limit tells an oversized manifest apart from one exactly at the
    // limit, without reading the rest of the file.
    const QByteArray bytes = file.read(signing::PublicationManifest::kMaxSize + 1);
    if (bytes.size() > signing::PublicationManifest::kMaxSize)
        throw Error(QStringLiteral("o manifesto %1 passa de %2 bytes")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(signing::PublicationManifest::kMaxSize));
    return bytes;
}

signing::Signature signatureOf(const QString& path) {
    // This check comes first so that a missing signature is reported as an unsigned publication.
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("ela não está assinada: falta a assinatura %1")
                        .arg(QDir::toNativeSeparators(path)));
    return signing::Signature::fromFile(path);
}

const signing::PublicKey& keyFor(const std::vector<signing::PublicKey>& keys,
                                 const signing::Signature& signature) {
    for (const signing::PublicKey& key : keys) {
        if (key.id == signature.keyId)
            return key;
    }
    throw Error(QStringLiteral("ela foi assinada pela chave %1, que esta instalação não aceita")
                    .arg(signing::keyIdText(signature.keyId)));
}

quint64 acceptedSequence(const QString& programFolder, const signing::KeyId& keyId) {
    const IniFile sequences(programFolder + QLatin1String(SignedPublication::kSequencesFileName));
    // A missing entry, or text that is not a number, reads as 0, so the first publication under a
    // key is accepted whatever its sequence.
    return sequences.readString(kSequences, signing::keyIdText(keyId)).toULongLong();
}

} // namespace

bool SignedPublication::required(const UpdaterConfig& config) {
    return !config.publicKeys.isEmpty();
}

std::vector<signing::PublicKey> SignedPublication::trustedKeys(const UpdaterConfig& config) {
    std::vector<signing::PublicKey> keys;
    for (const QString& line : config.publicKeys) {
        try {
            // Each line is trimmed and read as Latin-1 base64; a single unreadable key fails the
            // whole list instead of being skipped.
            keys.push_back(signing::PublicKey::fromBase64(line.trimmed().toLatin1()));
        } catch (const Error& error) {
            throw Error(
                QStringLiteral("a chave pública %1 de atualizador.ini não pôde ser lida: %2")
                    .arg(line, error.message()));
        }
    }
    return keys;
}

SignedPublication SignedPublication::accept(const QString& manifestPath,
                                            const QString& signaturePath,
                                            const UpdaterConfig& config,
                                            const QString& programFolder, const QDateTime& now) {
    // The keys are parsed before any file is read, so a bad key line is reported even when the
    // manifest is absent.
    const std::vector<signing::PublicKey> keys = trustedKeys(config);
    QByteArray bytes = manifestBytes(manifestPath);
    const signing::Signature signature = signatureOf(signaturePath);
    const signing::PublicKey& key = keyFor(keys, signature);
    // The buffer wraps the same bytes that parse reads next, so the bytes that are verified are
    // exactly the bytes that are parsed; QBuffer needs a non-const array, which is why bytes is
    // not const.
    QBuffer data(&bytes);
    data.open(QIODevice::ReadOnly);
    signing::verify(key, signature, data, manifestPath, signaturePath);
    signing::PublicationManifest manifest =
        signing::PublicationManifest::parse(bytes, manifestPath);
    if (manifest.validUntil && *manifest.validUntil < now)
        throw Error(
            QStringLiteral("seu manifesto valia até %1 (UTC) e venceu")
                .arg(manifest.validUntil->toUTC().toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    const quint64 accepted = acceptedSequence(programFolder, key.id);
    // Only an older sequence is refused: with 7 accepted, 7 and 8 pass and 6 fails.
    if (manifest.sequence < accepted)
        throw Error(QStringLiteral("ela é a publicação %1, mais antiga do que a %2, já aceita "
                                   "nesta instalação")
                        .arg(manifest.sequence)
                        .arg(accepted));
    return SignedPublication(std::move(manifest), key.id);
}

SignedPublication::SignedPublication(signing::PublicationManifest manifest, signing::KeyId keyId)
    : m_manifest(std::move(manifest))
    , m_keyId(keyId) {}

// The file is not written again when it already holds the sequence.
void SignedPublication::recordSequence(const QString& programFolder) const {
    IniFile(programFolder + QLatin1String(kSequencesFileName))
        .writeString(kSequences, signing::keyIdText(m_keyId), QString::number(m_manifest.sequence));
}

ExpectedContent SignedPublication::expected(const QString& name) const {
    for (const signing::PublishedFile& file : m_manifest.files) {
        // The requested name is trimmed and compared without regard to letter case against each
        // listed name; the first match wins.
        if (file.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return {file.size, file.sha256};
    }
    throw Error(QStringLiteral("O arquivo %1 não consta da publicação assinada: ele não foi "
                               "baixado.")
                    .arg(name.trimmed()));
}

QString SignedPublication::summary() const {
    return QStringLiteral("chave %1, sequência %2, %3 arquivos")
        .arg(signing::keyIdText(m_keyId))
        .arg(m_manifest.sequence)
        .arg(m_manifest.files.size());
}

} // namespace core
