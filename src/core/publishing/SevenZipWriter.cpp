/*
 * Writes a 7z archive through libarchive into a HashingOutput, one entry at a time. The
 * constructor sets the format, LZMA2 and 1 MiB blocks, and opens the archive on Sink::write, which
 * hands each block to the output. Callers then add entries with addFile or addBytes, each a header
 * followed by its data, and call close to finish. Every libarchive failure goes through fail,
 * which first rethrows any exception the output raised inside the callback and otherwise uses
 * libarchive's own message.
 */
#include "core/publishing/SevenZipWriter.h"

#include "core/publishing/HashingOutput.h"
#include "core/support/Error.h"

#include <QDir>
#include <archive.h>
#include <archive_entry.h>
#include <exception>

namespace core::publishing {

namespace {

constexpr int kBlockSize = 1024 * 1024;

} // namespace

// Carries the archive's bytes to the output; an exception cannot cross
// libarchive, so it waits here until libarchive returns.
struct SevenZipWriter::Sink {
    HashingOutput& output;
    std::exception_ptr failure;

    // Returning -1 makes libarchive report a failure, while the caught exception waits in failure
    // for fail to rethrow.
    static la_ssize_t write(archive*, void* client, const void* buffer, size_t length) {
        auto* sink = static_cast<Sink*>(client);
        try {
            sink->output.write(QByteArrayView(static_cast<const char*>(buffer), qsizetype(length)));
        } catch (...) {
            sink->failure = std::current_exception();
            return -1;
        }
        return la_ssize_t(length);
    }
};

SevenZipWriter::SevenZipWriter(HashingOutput& output)
    : m_output(output)
    , m_sink(std::make_unique<Sink>(Sink{output, nullptr}))
    , m_archive(archive_write_new()) {
    if (m_archive == nullptr)
        throw Error(QStringLiteral("Não há memória para compactar %1.")
                        .arg(QDir::toNativeSeparators(output.path())));
    // Blocks go out whole as they fill, and the last one is not padded.
    // LZMA2, as 7-Zip writes: what does not compress is kept as it is, so it
    // unpacks at the speed of a copy, where LZMA1 codes it byte by byte.
    if (archive_write_set_format_7zip(m_archive) != ARCHIVE_OK ||
        archive_write_set_format_option(m_archive, "7zip", "compression", "lzma2") != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(m_archive, kBlockSize) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(m_archive, 1) != ARCHIVE_OK ||
        archive_write_open(m_archive, m_sink.get(), nullptr, &Sink::write, nullptr) != ARCHIVE_OK)
        fail();
}

SevenZipWriter::~SevenZipWriter() {
    archive_write_free(m_archive);
}

void SevenZipWriter::fail() {
    if (m_sink->failure)
        std::rethrow_exception(m_sink->failure);
    throw Error(QStringLiteral("Não foi possível compactar %1: %2.")
                    .arg(QDir::toNativeSeparators(m_output.path()),
                         QString::fromLocal8Bit(archive_error_string(m_archive))));
}

void SevenZipWriter::writeHeader(const QString& member, qint64 size, const QDateTime& modified,
                                 unsigned permissions) {
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_pathname_w(entry, member.toStdWString().c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, permissions);
    archive_entry_set_size(entry, size);
    const qint64 milliseconds = modified.toMSecsSinceEpoch();
    // Milliseconds are split into seconds and nanoseconds: 1234567 ms gives 1234 s and 567000000
    // ns.
    archive_entry_set_mtime(entry, milliseconds / 1000, long(milliseconds % 1000) * 1000000);
    const int status = archive_write_header(m_archive, entry);
    archive_entry_free(entry);
    if (status != ARCHIVE_OK)
        fail();
}

void SevenZipWriter::writeData(const char* data, qint64 size) {
    // An empty write is skipped; any count short of size is treated as a failure.
    if (size > 0 && archive_write_data(m_archive, data, size_t(size)) != la_ssize_t(size))
        fail();
}

SourceDigest SevenZipWriter::addFile(const QString& member, OpenFile& source,
                                     const QDateTime& modified) {
    // The header takes the file's size when it is opened; the data then comes from one read, whose
    // digest is returned.
    writeHeader(member, source.size(), modified, source.permissions());
    return source.readAll([this](QByteArrayView bytes) { writeData(bytes.data(), bytes.size()); });
}

void SevenZipWriter::addBytes(const QString& member, const QByteArray& bytes,
                              const QDateTime& modified) {
    // Entries built from bytes in memory always get permissions 0644.
    writeHeader(member, bytes.size(), modified, 0644);
    writeData(bytes.constData(), bytes.size());
}

void SevenZipWriter::close() {
    // Closing is what completes the archive in the output; it must come after the last entry has
    // been added.
    if (archive_write_close(m_archive) != ARCHIVE_OK)
        fail();
}

} // namespace core::publishing
