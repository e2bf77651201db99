#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace core::signing {

// One published file as the manifest lists it.
struct PublishedFile {
    QString name; // a plain file name, without a folder
    qint64 size = 0;
    QByteArray sha256; // the 32 bytes of its SHA-256

    bool operator==(const PublishedFile&) const = default;
};

// The publication manifest, versao.manifesto: what a publication holds, so
// that one signature covers every file. A text file like the installation's
// others (Windows-1252, every line ended by CR LF):
//
//   MANIFESTO-PUBLICACAO 1
//   SEQUENCIA 42
//   VALIDO-ATE 2027-01-31T23:59:59Z          (optional)
//   ARQUIVO 123456 <SHA-256, 64 lower-case hex digits> VELT.exe
//   ...
//
// The sequence number grows with every publication, so that an older,
// signed manifest cannot be passed off as the latest; VALIDO-ATE (UTC) ends
// the life of a manifest a mirror might keep serving.
struct PublicationManifest {
    static constexpr char kFileName[] = "versao.manifesto";
    static constexpr qint64 kMaxSize = 1024 * 1024;

    quint64 sequence = 0;
    std::optional<QDateTime> validUntil;
    QList<PublishedFile> files;

    // Reads the manifest strictly: anything out of the format above, a file
    // listed twice (letter case aside, as on Windows), a name with a folder
    // or characters Windows refuses, and a text larger than kMaxSize are
    // refused with an Error naming path and the line.
    static PublicationManifest parse(const QByteArray& text, const QString& path);
    static PublicationManifest fromFile(const QString& path);

    // The text parse reads back; throws Error for what parse would refuse.
    QByteArray text() const;
    // Writes the file atomically, never through a link; throws Error.
    void save(const QString& path) const;
};

} // namespace core::signing
