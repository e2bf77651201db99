/*
 * Keeps a SHA-256 of a download's file from its first byte: written() feeds it as the transfer
 * writes, and mismatch() reads it at the end. m_hashed marks how far the hash reaches. A write
 * past it first has the gap read from the file by catchUp(), and a write before it starts the hash
 * over from byte 0. A failed read is kept in m_readError and fails every later catch-up, so
 * mismatch() reports it.
 */
#include "core/transfer/ContentCheck.h"

#include "core/support/FileAccess.h"

#include <QFileDevice>
#include <cerrno>
#include <unistd.h>

namespace core {
namespace {

// catchUp() reads at most this much per pread, so a 3 MiB gap takes three reads through one
// buffer.
constexpr qint64 kPiece = 1024 * 1024;

} // namespace

void ContentCheck::written(const QFileDevice& file, qint64 at, QByteArrayView bytes) {
    if (at < m_hashed)
        restart();
    if (!catchUp(file, at))
        return;
    m_hash.add(bytes);
    m_hashed += bytes.size();
}

void ContentCheck::restart() {
    m_hash.finish();
    m_hashed = 0;
}

// Read by position, so that the file's own position, where the transfer
// writes, stays where it is.
bool ContentCheck::catchUp(const QFileDevice& file, qint64 to) {
    if (m_readError != 0)
        return false;
    QByteArray piece;
    while (m_hashed < to) {
        piece.resize(qMin(kPiece, to - m_hashed));
        const ssize_t got = ::pread(file.handle(), piece.data(), std::size_t(piece.size()),
                                    static_cast<off_t>(m_hashed));
        // A read of 0 bytes means the file ended before `to`, and is recorded as EIO.
        if (got <= 0) {
            m_readError = got < 0 ? errno : EIO;
            return false;
        }
        m_hash.add(QByteArrayView(piece.constData(), got));
        m_hashed += got;
    }
    return true;
}

QString ContentCheck::mismatch(const QFileDevice& file, const QString& name) {
    const qint64 size = file.size();
    if (size != m_expected.size)
        return contentMismatch(name, size, m_expected);
    // A file now shorter than what was hashed was cut back, so its hash is built again from byte
    // 0.
    if (m_hashed > size)
        restart();
    if (!catchUp(file, size))
        return QStringLiteral("Não foi possível ler o arquivo %1 para conferi-lo com a publicação "
                              "assinada: %2")
            .arg(name, systemErrorReason(m_readError));
    const QByteArray digest = m_hash.finish();
    m_hashed = 0;
    return digest == m_expected.sha256 ? QString() : contentMismatch(name, size, m_expected);
}

QString contentMismatch(const QString& name, qint64 size, const ExpectedContent& expected) {
    const QString differs =
        size != expected.size
            ? QStringLiteral("tem %1 bytes, e a publicação lista %2").arg(size).arg(expected.size)
            : QStringLiteral("seu SHA-256 não é o que a publicação lista");
    return QStringLiteral("O arquivo %1 não confere com a publicação assinada: %2")
        .arg(name, differs);
}

} // namespace core
