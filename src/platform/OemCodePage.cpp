/*
 * Converts between QString and single-byte console text: bytes below 0x80 map to themselves, and
 * bytes from 0x80 up map through kHighHalf. toOem finds each UTF-16 unit by scanning the table,
 * and fromOem indexes it directly. fromCommandOutput splits its input into lines and decodes each
 * line on its own: plain ASCII as Latin-1, otherwise as UTF-8 when it decodes cleanly, else
 * through fromOem.
 */
#include "platform/OemCodePage.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace platform {
namespace {

// Code page 850 from 0x80 on; below it is ASCII.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Linear search of the 128 entries; the byte returned is 0x80 plus the index found.
char encodeOne(char16_t unit) {
    if (unit < 0x80)
        return static_cast<char>(unit);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    // A unit the table lacks becomes '?', so the output still has exactly one byte per UTF-16
    // unit.
    return '?';
}

} // namespace

QByteArray toOem(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text)
        bytes.append(encodeOne(ch.unicode()));
    return bytes;
}

QString fromOem(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // Every byte value has a mapping, so decoding never fails; for example, 0x41 stays 'A' and
        // 0x80 reads kHighHalf[0].
        text.append(QChar(value < 0x80 ? char16_t(value) : kHighHalf[value - 0x80]));
    }
    return text;
}

QString fromCommandOutput(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        // Each line keeps its '\n', and a last line without one takes the rest; for example,
        // "ab\ncd" gives "ab\n" then "cd".
        const QByteArrayView line = end < 0 ? bytes : bytes.first(end + 1);
        bytes = bytes.sliced(line.size());
        if (std::all_of(line.begin(), line.end(),
                        [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
            // ASCII bytes read the same in Latin-1, UTF-8 and the code page, so the line is taken
            // as it is.
            text += QLatin1String(line.data(), line.size());
            continue;
        }
        // A fresh decoder for each line, so an error in one line never changes how the next is
        // judged.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(line);
        // A single invalid sequence sends the whole line, not just the bad bytes, through the code
        // page table.
        text += utf8.hasError() ? fromOem(line) : decoded;
    }
    return text;
}

} // namespace platform
