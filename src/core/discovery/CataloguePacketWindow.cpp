/*
 * Supplies the scanner's bytes from one in-memory view, or from a buffer refilled off a QIODevice
 * that keep slides forward by dropping bytes before the scanner's position. Every device read goes
 * through read, which throws on failure and, when checking, feeds each piece to Utf8Check.
 * isUtf8ToTheEnd drains the rest of the device the same way.
 */
#include "core/discovery/CataloguePacketWindow.h"

#include "core/support/Error.h"

#include <QIODevice>

namespace core {
namespace {

// Reads from a file go in pieces of this size.
constexpr qsizetype kPieceSize = 1 << 20;

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

void CataloguePacketWindow::Utf8Check::add(QByteArrayView piece) {
    if (!m_valid)
        return;
    // The continuation bytes that start the piece end the pending character.
    qsizetype lead = 0;
    while (lead < piece.size() && lead < 3 && isContinuation(piece[lead]))
        ++lead;
    const QByteArray first = m_pending + piece.first(lead);
    if (lead == piece.size()) {
        m_pending = first;
        m_valid = first.size() <= 4;
        return;
    }
    const QByteArrayView rest = piece.sliced(lead);
    // The last character may go on in the next piece.
    qsizetype cut = rest.size();
    while (cut > 1 && rest.size() - cut < 3 && isContinuation(rest[cut - 1]))
        --cut;
    // The step back puts the last lead byte into pending with its continuations: for pieces
    // "ab\xC3" then "\xA9x", "ab" is checked at once, while "\xC3" waits to be checked together
    // with "\xA9".
    --cut;
    m_valid = QByteArrayView(first).isValidUtf8() && rest.first(cut).isValidUtf8();
    m_pending = rest.sliced(cut).toByteArray();
}

CataloguePacketWindow::CataloguePacketWindow(QByteArrayView packet)
    : m_bytes(packet) {}

CataloguePacketWindow::CataloguePacketWindow(QIODevice& device, const QString& errorPrefix,
                                             bool checkUtf8)
    : m_device(&device)
    , m_checkUtf8(checkUtf8)
    , m_errorPrefix(errorPrefix) {}

qsizetype CataloguePacketWindow::keep(qsizetype pos, qsizetype ahead) {
    // An in-memory packet, enough bytes left or an exhausted device leave pos as it is.
    if (!m_device || m_bytes.size() - pos >= ahead || m_device->atEnd())
        return pos;
    m_buffer.remove(0, pos);
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + std::max(kPieceSize, ahead));
    m_buffer.resize(kept + read(m_buffer.data() + kept, m_buffer.size() - kept));
    // Resizing may move the buffer, so the view is set again and pos becomes 0.
    m_bytes = m_buffer;
    return 0;
}

bool CataloguePacketWindow::isUtf8ToTheEnd() {
    QByteArray piece(kPieceSize, Qt::Uninitialized);
    while (m_utf8.isValidSoFar() && !m_device->atEnd()) {
        // A read of nothing ends the loop, so a device that is not at its end but yields no bytes
        // cannot spin.
        if (read(piece.data(), piece.size()) == 0)
            break;
    }
    return m_utf8.finish();
}

qint64 CataloguePacketWindow::read(char* data, qint64 size) {
    const qint64 count = m_device->read(data, size);
    if (count < 0)
        throw Error(m_errorPrefix + m_device->errorString());
    if (m_checkUtf8)
        m_utf8.add(QByteArrayView(data, count));
    return count;
}

} // namespace core
