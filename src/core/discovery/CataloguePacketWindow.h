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
    // Error starting with errorPrefix. With checkUtf8 it also checks that
    // the bytes are UTF-8, as they are read.
    CataloguePacketWindow(QIODevice& device, const QString& errorPrefix, bool checkUtf8 = false);

    QByteArrayView bytes() const { return m_bytes; }

    // Makes the window hold the ahead bytes from pos on, or all up to the
    // end of the packet when fewer remain. Bytes before pos may be dropped:
    // returns the index pos has then.
    qsizetype keep(qsizetype pos, qsizetype ahead);

    // Whether the bytes read so far and the rest of the device are valid
    // UTF-8; reads the rest without keeping it. Only with checkUtf8.
    bool isUtf8ToTheEnd();

private:
    // Checks UTF-8 piece by piece: a character cut by a piece's end waits
    // for the next piece.
    class Utf8Check {
    public:
        void add(QByteArrayView piece);
        bool finish() const { return m_valid && QByteArrayView(m_pending).isValidUtf8(); }
        bool isValidSoFar() const { return m_valid; }

    private:
        QByteArray m_pending;
        bool m_valid = true;
    };

    qint64 read(char* data, qint64 size);

    QIODevice* m_device = nullptr;
    bool m_checkUtf8 = false;
    Utf8Check m_utf8;
    QString m_errorPrefix;
    QByteArray m_buffer;
    QByteArrayView m_bytes;
};

} // namespace core
