#pragma once

#include "core/signing/PublicationManifest.h"
#include "core/support/Sha256.h"

#include <QByteArrayView>
#include <QString>

namespace core::publishing {

// A new file of a publication, hashed as its bytes are written so that the
// manifest's size and SHA-256 never need a second read. It is created
// exclusively and never through a link; one that is not finished is removed.
class HashingOutput {
public:
    // Throws Error naming the file when it cannot be created.
    HashingOutput(QString folder, QString name);
    ~HashingOutput();
    HashingOutput(const HashingOutput&) = delete;
    HashingOutput& operator=(const HashingOutput&) = delete;

    // Throws Error naming the file when the bytes cannot be written.
    void write(QByteArrayView bytes);
    // Flushes and closes the file; what the manifest lists for it.
    signing::PublishedFile finish();

    const QString& path() const { return m_path; }

private:
    QString m_name;
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    Sha256 m_hash;
};

} // namespace core::publishing
