/*
 * Finds where a 7z archive starts inside a self-extracting program. The file must begin with an MZ
 * or ELF stub; its first 4 MiB are then scanned in 64 KiB chunks for the 7z signature. Each match
 * is confirmed by isStartHeader, which checks the header's CRC-32 and that the index it names fits
 * within the file. The first confirmed offset is returned.
 */
#include "core/archive/SelfExtractingArchive.h"

#include <QByteArray>
#include <QtEndian>
#include <array>

namespace core {
namespace {

constexpr qint64 kSearchLimit = 4 << 20;
constexpr qint64 kChunk = 1 << 16;
constexpr qsizetype kStartHeaderSize = 32;
const QByteArray kSignature("7z\xBC\xAF\x27\x1C", 6);

// This is a table-driven, reflected CRC-32. The table is built once, on the first call.
quint32 crc32(const char* data, qsizetype size) {
    static const auto table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ 0xEDB88320U : value >> 1;
            entries[i] = value;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFU;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<quint8>(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFU;
}

// A signature header at offset: its checksum holds and the index it points
// at ends inside the file.
bool isStartHeader(QIODevice& file, qint64 offset) {
    if (!file.seek(offset))
        return false;
    const QByteArray header = file.read(kStartHeaderSize);
    if (header.size() != kStartHeaderSize || !header.startsWith(kSignature))
        return false;
    // The stored checksum at bytes 8 to 11 covers the 20 bytes after it, so a chance match of the
    // signature inside the stub's code fails here.
    if (crc32(header.constData() + 12, 20) != qFromLittleEndian<quint32>(header.constData() + 8))
        return false;
    const quint64 indexOffset = qFromLittleEndian<quint64>(header.constData() + 12);
    const quint64 indexSize = qFromLittleEndian<quint64>(header.constData() + 20);
    const quint64 room = static_cast<quint64>(file.size() - offset - kStartHeaderSize);
    // The second test runs only when indexOffset <= room, so room - indexOffset cannot wrap, and
    // no sum is formed that could overflow.
    return indexOffset <= room && indexSize <= room - indexOffset;
}

} // namespace

std::optional<qint64> selfExtractingArchiveStart(QIODevice& file) {
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray stub = file.read(4);
    if (!stub.startsWith("MZ") && stub != QByteArrayView("\x7F"
                                                         "ELF"))
        return std::nullopt;
    const qint64 end = qMin(file.size(), kSearchLimit);
    // Chunks overlap by the signature's length less one, so none is missed.
    for (qint64 chunkStart = 1; chunkStart < end; chunkStart += kChunk) {
        if (!file.seek(chunkStart))
            return std::nullopt;
        // Each read takes 5 bytes more than a chunk, so a signature straddling two chunks is still
        // found whole in the first.
        const QByteArray chunk = file.read(kChunk + kSignature.size() - 1);
        for (qsizetype at = chunk.indexOf(kSignature); at >= 0;
             at = chunk.indexOf(kSignature, at + 1)) {
            const qint64 candidate = chunkStart + at;
            // Matches in the overlap past the limit are ignored, so no start at or beyond end is
            // returned.
            if (candidate < end && isStartHeader(file, candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

} // namespace core
