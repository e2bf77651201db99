#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace core {

// The note kept beside a resumable part: which file of which server the
// part's bytes belong to, that file's length and version (its validator: a
// strong ETag or the Last-Modified date over HTTP, the MDTM time over FTP)
// and, for a part the accelerator fills by ranges, how far each range got.
// A short text of "Key=value" lines in the ANSI code page with CRLF ends, as
// the installations' other text files.
struct PartNote {
    // A note is a few short lines; a larger file is not one of ours.
    static constexpr qint64 kMaxTextSize = 16 * 1024;

    // A range of the file: its first and last byte, and how many of its
    // bytes, from the first on, the part holds.
    struct Range {
        qint64 first = 0;
        qint64 last = 0;
        qint64 written = 0;

        bool operator==(const Range&) const = default;
    };

    QString source;
    qint64 length = 0;
    QString validator;
    // Empty for a part filled from its start, whose length says how far it
    // got; otherwise they cover the file, in order.
    QList<Range> ranges;

    bool operator==(const PartNote&) const = default;

    // The address of a web file as a note keeps it: encoded, without a
    // password.
    static QString webSource(const QString& url);

    // The same file of the same server, in the same version.
    bool sameFile(const PartNote& other) const;
    // Whether the bytes the note claims fit in a part of partSize bytes.
    bool describes(qint64 partSize) const;
    // The bytes of the file that a part of partSize bytes holds by this note
    // and that a transfer can go on from; 0 when the note does not describe
    // such a part.
    qint64 heldBytes(qint64 partSize) const;

    QByteArray text() const;
    // The note a text holds; nothing when the text is not, in every detail,
    // one this program writes (damaged, cut short, edited, or describing an
    // impossible file).
    static std::optional<PartNote> parse(const QByteArray& text);
};

} // namespace core
