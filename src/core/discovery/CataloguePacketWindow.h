#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace core {

// The bytes of a catalogue packet as the one-pass scanner reads them: the
// whole packet when it is already in memory, or a window over a file that
// moves on as the scanner does, so that reading a large catalogue does not
// hold the whole file besides its records.
class CataloguePacketWindow {
public:
    explicit CataloguePacketWindow(QByteArrayView packet);
    // Reads the device from its current position on; a failed read throws
    // Error starting with errorPrefix.
    CataloguePacketWindow(QIODevice& device, const QString& errorPrefix);

    QByteArrayView bytes() const { return m_bytes; }

    // Makes the window hold the ahead bytes from pos on, or all up to the
    // end of the packet when fewer remain. Bytes before pos may be dropped:
    // returns the index pos has then.
    qsizetype keep(qsizetype pos, qsizetype ahead);

private:
    QIODevice* m_device = nullptr;
    QString m_errorPrefix;
    QByteArray m_buffer;
    QByteArrayView m_bytes;
};

} // namespace core
