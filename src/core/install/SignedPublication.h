#pragma once

#include "core/signing/PublicKey.h"
#include "core/signing/PublicationManifest.h"
#include "core/transfer/ExpectedContent.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace core {

struct UpdaterConfig;

// A publication whose manifest, versao.manifesto, carries the signature
// (versao.manifesto.minisig) of a key the installation trusts: one of the
// public keys of atualizador.ini's [Assinatura] section. Its manifest then
// tells the size and SHA-256 of every file the update may fetch. An
// installation refuses a manifest past its time, and one older than the
// last it accepted (the sequence of each key is kept in publicacao.ini in
// the program folder), so that nobody can send it back to an older
// publication.
class SignedPublication {
public:
    static constexpr char kSignatureFileName[] = "versao.manifesto.minisig";
    static constexpr char kSequencesFileName[] = "publicacao.ini";

    // Whether the installation checks publications: a key is set.
    static bool required(const UpdaterConfig& config);
    // The keys set; throws Error naming the key that cannot be read.
    static std::vector<signing::PublicKey> trustedKeys(const UpdaterConfig& config);

    // Reads the manifest and its signature once each and accepts them, or
    // throws Error saying why not, in words that follow "A publicação ... foi
    // recusada: ".
    static SignedPublication accept(const QString& manifestPath, const QString& signaturePath,
                                    const UpdaterConfig& config, const QString& programFolder,
                                    const QDateTime& now);

    // Records the sequence as the last this installation accepted with its
    // key. Throws Error.
    void recordSequence(const QString& programFolder) const;

    // The size and digest the manifest lists for the file fetched as name;
    // throws Error when the publication does not list it.
    ExpectedContent expected(const QString& name) const;

    quint64 sequence() const { return m_manifest.sequence; }
    // "chave X, sequência N, M arquivos" for the history.
    QString summary() const;

private:
    SignedPublication(signing::PublicationManifest manifest, signing::KeyId keyId);

    signing::PublicationManifest m_manifest;
    signing::KeyId m_keyId;
};

} // namespace core
