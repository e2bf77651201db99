#include "core/discovery/CataloguePacketWindow.h"

#include "core/support/Error.h"

#include <QIODevice>

namespace core {
namespace {

// Reads from a file go in pieces of this size.
constexpr qsizetype kPieceSize = 1 << 20;

} // namespace

CataloguePacketWindow::CataloguePacketWindow(QByteArrayView packet)
    : m_bytes(packet) {}

CataloguePacketWindow::CataloguePacketWindow(QIODevice& device, const QString& errorPrefix)
    : m_device(&device)
    , m_errorPrefix(errorPrefix) {}

qsizetype CataloguePacketWindow::keep(qsizetype pos, qsizetype ahead) {
    if (!m_device || m_bytes.size() - pos >= ahead || m_device->atEnd())
        return pos;
    m_buffer.remove(0, pos);
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + std::max(kPieceSize, ahead));
    const qint64 read = m_device->read(m_buffer.data() + kept, m_buffer.size() - kept);
    if (read < 0)
        throw Error(m_errorPrefix + m_device->errorString());
    m_buffer.resize(kept + read);
    m_bytes = m_buffer;
    return 0;
}

} // namespace core
