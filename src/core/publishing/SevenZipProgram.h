#pragma once

#include <QString>

namespace core::publishing {

// Debian's 7-Zip (/usr/bin/7z, package p7zip-full), which packs the
// publication's archives with its own defaults: 7z, LZMA2 at level 5, the
// x86 filter for programs and libraries, several threads. It is faster than
// liblzma's encoder and makes smaller archives of machine code, which every
// workstation downloads.
class SevenZipProgram {
public:
    // Finds 7z in PATH. Throws Error when it is missing or, in a run as the
    // superuser, when another user could have put it there or changed it.
    SevenZipProgram();

    // Packs the file member of folder (stored under that name, with its
    // permissions and last-write time) into archive, a new file. The
    // program is judged again right before it runs. Throws Error naming
    // the archive, with 7z's own last error line, when it cannot.
    void pack(const QString& archive, const QString& folder, const QString& member) const;

private:
    void requireTrusted() const;

    QString m_path;
};

} // namespace core::publishing
