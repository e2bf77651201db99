#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace core {

// The file version of an executable: the two 32-bit words of the fixed file
// information of a Windows version resource, most significant first.
struct FileVersion {
    quint32 mostSignificant = 0;
    quint32 leastSignificant = 0;

    // "a.b.c.d": the high and low halves of each word, in decimal.
    QString text() const;
};

// The owner and type of the ELF note in which our build writes the file
// version of each of our own programs (the same two words, in the program's
// byte order), as Windows programs carry it in their version resource.
inline constexpr char kVersionNoteOwner[] = "VELT";
inline constexpr quint32 kVersionNoteType = 1;

// The file version of a PE32 or PE32+ file (its RT_VERSION resource) or of an
// ELF program carrying our version note. nullopt for any other file and for a
// damaged or hostile one: every offset and size read from the file is checked
// against its length before use, and nothing outside it is ever read.
std::optional<FileVersion> readFileVersion(const QString& path);
std::optional<FileVersion> readImageVersion(QByteArrayView image);

} // namespace core
