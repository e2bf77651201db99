#pragma once

#include <QIODevice>
#include <optional>

namespace core {

// Where the 7z archive of a 7z self-extracting program begins: the first 7z
// signature header, after a Windows (MZ) or Linux (ELF) program stub, whose
// checksum holds and whose index lies inside the file. The stub of such a
// program is small, so the search ends after its first 4 MiB. nullopt for a
// file that is not one. file is a seekable device open for reading.
std::optional<qint64> selfExtractingArchiveStart(QIODevice& file);

} // namespace core
