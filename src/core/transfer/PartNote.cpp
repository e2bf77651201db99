/*
 * Reads and writes the note kept beside a resumable part, and judges whether a note matches and
 * fits a part. text() writes the source, length and validator lines and one line per range, then
 * converts them to the ANSI code page. parse() splits a text into lines, rebuilds a note and
 * checks it with wellFormed. It accepts the note only if writing it back yields the identical
 * bytes. sameFile, describes and heldBytes then compare notes and count what a part of a given
 * size holds.
 */
#include "core/transfer/PartNote.h"

#include "platform/AnsiCodePage.h"

#include <QUrl>
#include <algorithm>

namespace core {
namespace {

// Far beyond any module, and far from overflowing a sum of ranges.
constexpr qint64 kMaxLength = qint64(1) << 50;
// At most 64 range lines; a source may have 2048 characters and a validator 256.
constexpr int kMaxRanges = 64;
constexpr qsizetype kMaxSourceSize = 2048;
constexpr qsizetype kMaxValidatorSize = 256;

const QByteArray kSource = "Origem=";
const QByteArray kLength = "Tamanho=";
const QByteArray kValidator = "Validador=";
const QByteArray kRange = "Faixa=";

// Printable ASCII, the only text that reads back as it was written whatever
// the code page; a source has no blanks, a validator none at its ends.
bool printable(const QString& text, bool blanks) {
    return std::all_of(text.begin(), text.end(), [blanks](QChar c) {
        return (c.unicode() > 0x20 || (blanks && c.unicode() == 0x20)) && c.unicode() < 0x7f;
    });
}

// The ranges must start at 0, each begin right after the previous one ends, and end exactly at
// length. Example: length 100 with 0-49 and 50-99 passes; 0-49 then 51-99 fails at the gap. Each
// written count lies between 0 and its range's size.
bool rangesCoverTheFile(const QList<PartNote::Range>& ranges, qint64 length) {
    qint64 next = 0;
    for (const PartNote::Range& range : ranges) {
        if (range.first != next || range.last < range.first || range.written < 0 ||
            range.written > range.last - range.first + 1)
            return false;
        next = range.last + 1;
    }
    return next == length;
}

bool wellFormed(const PartNote& note) {
    // A note without ranges skips the coverage check; its part's size alone tells how far it got.
    return !note.source.isEmpty() && note.source.size() <= kMaxSourceSize &&
           printable(note.source, false) && note.length > 0 && note.length <= kMaxLength &&
           !note.validator.isEmpty() && note.validator.size() <= kMaxValidatorSize &&
           printable(note.validator, true) && note.validator == note.validator.trimmed() &&
           note.ranges.size() <= kMaxRanges &&
           (note.ranges.isEmpty() || rangesCoverTheFile(note.ranges, note.length));
}

std::optional<qint64> number(QByteArrayView text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// "first-last:written"
std::optional<PartNote::Range> parseRange(QByteArrayView text) {
    // dash <= 0 rejects a text with no first number before the dash; colon <= dash requires the
    // colon after the dash.
    const qsizetype dash = text.indexOf('-');
    const qsizetype colon = text.indexOf(':');
    if (dash <= 0 || colon <= dash)
        return std::nullopt;
    const auto first = number(text.first(dash));
    const auto last = number(text.sliced(dash + 1, colon - dash - 1));
    const auto written = number(text.sliced(colon + 1));
    if (!first || !last || !written)
        return std::nullopt;
    return PartNote::Range{*first, *last, *written};
}

} // namespace

// RemovePassword drops only the password, so a user name in the address stays in the note.
QString PartNote::webSource(const QString& url) {
    return QString::fromLatin1(QUrl(url).toEncoded(QUrl::RemovePassword));
}

// Ranges are left out: two notes of the same file at different progress are still the same file.
bool PartNote::sameFile(const PartNote& other) const {
    return source == other.source && length == other.length && validator == other.validator;
}

// Each range that claims bytes must have them inside the part: range 50-99 with 30 written needs
// partSize of at least 80.
bool PartNote::describes(qint64 partSize) const {
    return partSize >= 0 && partSize <= length &&
           std::all_of(ranges.begin(), ranges.end(), [partSize](const Range& range) {
               return range.written == 0 || range.first + range.written <= partSize;
           });
}

qint64 PartNote::heldBytes(qint64 partSize) const {
    if (!describes(partSize))
        return 0;
    // Example with length 100: a part of 40 bytes holds 40, but a part of 100 bytes yields 0.
    if (ranges.isEmpty())
        return partSize < length ? partSize : 0;
    // With ranges, the held bytes are the written counts summed, e.g. 10 + 30 = 40, whatever the
    // part's size once describes holds.
    qint64 held = 0;
    for (const Range& range : ranges)
        held += range.written;
    return held;
}

QByteArray PartNote::text() const {
    QString text = QString::fromLatin1(kSource) + source + QStringLiteral("\r\n") +
                   QString::fromLatin1(kLength) + QString::number(length) + QStringLiteral("\r\n") +
                   QString::fromLatin1(kValidator) + validator + QStringLiteral("\r\n");
    for (const Range& range : ranges)
        text += QString::fromLatin1(kRange) +
                QStringLiteral("%1-%2:%3\r\n").arg(range.first).arg(range.last).arg(range.written);
    return platform::toAnsi(text);
}

std::optional<PartNote> PartNote::parse(const QByteArray& text) {
    // A text ending in a line end splits into a last empty piece, which takeLast checks. Fewer
    // than four pieces means the three fixed lines are not all there.
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 4 || !lines.takeLast().isEmpty())
        return std::nullopt;
    for (QByteArray& line : lines)
        line.chop(1); // the carriage return, checked with the whole text below
    if (!lines.at(0).startsWith(kSource) || !lines.at(1).startsWith(kLength) ||
        !lines.at(2).startsWith(kValidator))
        return std::nullopt;

    PartNote note;
    // The source and validator are decoded from the ANSI code page; the length is parsed as a
    // number after the key.
    note.source = platform::fromAnsi(lines.at(0).sliced(kSource.size()));
    const auto length = number(QByteArrayView(lines.at(1)).sliced(kLength.size()));
    note.validator = platform::fromAnsi(lines.at(2).sliced(kValidator.size()));
    if (!length)
        return std::nullopt;
    note.length = *length;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const auto range = lines.at(i).startsWith(kRange)
                               ? parseRange(QByteArrayView(lines.at(i)).sliced(kRange.size()))
                               : std::nullopt;
        // A line that is not a range, or one past the 64th, rejects the whole text.
        if (!range || note.ranges.size() >= kMaxRanges)
            return std::nullopt;
        note.ranges << *range;
    }
    // Written back, the note must give the very same text: no other spelling
    // of a number, line end or key is one of ours.
    if (!wellFormed(note) || note.text() != text)
        return std::nullopt;
    return note;
}

} // namespace core
