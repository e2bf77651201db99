#pragma once

#include "core/publishing/SourceReading.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

struct archive;

namespace core::publishing {

class HashingOutput;

// Writes a 7z archive (LZMA, as the updater's unpacker reads it) into a
// publication file, streaming: members are read and packed in blocks, never
// whole in memory, and the archive's bytes go to output (which hashes them)
// as libarchive hands them over. libarchive keeps the packed data in a
// temporary file of its own until close, since a 7z archive begins with the
// place of its headers, which follow the data.
class SevenZipWriter {
public:
    // Throws Error when libarchive cannot start the archive.
    explicit SevenZipWriter(HashingOutput& output);
    ~SevenZipWriter();
    SevenZipWriter(const SevenZipWriter&) = delete;
    SevenZipWriter& operator=(const SevenZipWriter&) = delete;

    // Adds what source holds as member, with its permissions (a program
    // stays runnable once unpacked); returns what was read. Throws Error
    // naming the file when it cannot be read whole.
    SourceDigest addFile(const QString& member, OpenFile& source, const QDateTime& modified);
    void addBytes(const QString& member, const QByteArray& bytes, const QDateTime& modified);
    // Writes the archive's headers; throws Error naming the archive.
    void close();

private:
    struct Sink;
    void writeHeader(const QString& member, qint64 size, const QDateTime& modified,
                     unsigned permissions);
    void writeData(const char* data, qint64 size);
    [[noreturn]] void fail();

    HashingOutput& m_output;
    std::unique_ptr<Sink> m_sink;
    archive* m_archive = nullptr;
};

} // namespace core::publishing
