#pragma once

#include <QString>
#include <QStringList>

namespace core {

// Text files as the installations share them: the system's ANSI code page,
// every line ended by carriage return and line feed. A file that begins with
// the UTF-8 byte-order mark (as Notepad saves it) is read without the mark,
// and a rewrite keeps the mark and the file's encoding.
struct TextEncoding {
    bool byteOrderMark = false; // began with the UTF-8 mark
    bool utf8 = false;          // its text is UTF-8 (marked and valid), otherwise ANSI
};

struct TextFile {
    // Settings files are small; anything larger is not one.
    static constexpr qint64 kMaxSize = 1024 * 1024;

    QStringList lines;
    TextEncoding encoding;
};

// The file's lines, with either line ending; no lines when the file does not
// exist. Throws Error naming the file when it exists but cannot be read: not
// a regular file, larger than kMaxSize, UTF-16 or other binary text, lines
// ended by carriage returns alone, or a system failure.
TextFile readTextFile(const QString& path);

// Writes (creating or replacing) the file atomically and never through a
// link, keeping the mode (and, for the superuser, the owner) of an existing
// file; a new one gets newFileMode less the umask. Throws Error on failure,
// and for a link or anything else that is not a regular file at path.
void writeTextFile(const QString& path, const TextFile& file, unsigned newFileMode = 0666);

// A new text in the ANSI code page, without mark.
void writeAnsiLines(const QString& path, const QStringList& lines);

} // namespace core
