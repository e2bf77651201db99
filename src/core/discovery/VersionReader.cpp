#include "core/discovery/VersionReader.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {
namespace {

// Larger blocks than this are never read: no header, directory or note
// segment of a genuine program comes near it.
constexpr quint64 kMaxBlock = 1 << 20;

bool fits(quint64 offset, quint64 length, quint64 total) {
    return length <= total && offset <= total - length;
}

// Random access to the bytes of an image, bounded by its length.
class ImageBytes {
public:
    virtual ~ImageBytes() = default;
    virtual quint64 size() const = 0;

    // The length bytes at offset; nullopt unless all of them are there.
    // Bytes already in memory are not copied: the block refers to them and
    // lives no longer than this object.
    std::optional<QByteArray> block(quint64 offset, quint64 length) {
        if (length > kMaxBlock || !fits(offset, length, size()))
            return std::nullopt;
        if (const char* bytes = inMemory(offset, length))
            return QByteArray::fromRawData(bytes, static_cast<qsizetype>(length));
        QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
        if (length > 0 && !readAt(offset, bytes.data(), length))
            return std::nullopt;
        return bytes;
    }

protected:
    // Called only with a range inside the image.
    virtual bool readAt(quint64 offset, char* out, quint64 length) = 0;
    // Where the range already lies in memory; nullptr when it must be read.
    virtual const char* inMemory(quint64 offset, quint64 length) const = 0;
};

class MemoryImage : public ImageBytes {
public:
    explicit MemoryImage(QByteArrayView bytes)
        : m_bytes(bytes) {}
    quint64 size() const override { return static_cast<quint64>(m_bytes.size()); }

protected:
    // Every range is in memory.
    bool readAt(quint64, char*, quint64) override { return false; }
    const char* inMemory(quint64 offset, quint64) const override { return m_bytes.data() + offset; }

private:
    QByteArrayView m_bytes;
};

// Reads a file in place; its first bytes, where every header lies, are read
// once and served from memory.
// The check reads thousands of programs: plain system calls, the head of
// the file in one read, keep it cheap.
class FileImage : public ImageBytes {
public:
    ~FileImage() override {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    // Only regular files: a pipe or a device could block or never end. The
    // file is opened without waiting and checked for what it is.
    bool open(const QString& path) {
        m_descriptor = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat status {};
        if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        m_size = static_cast<quint64>(status.st_size);
        m_headSize = static_cast<quint64>(qMin<quint64>(m_size, kHeadSize));
        return readFully(0, m_head, m_headSize);
    }
    quint64 size() const override { return m_size; }

protected:
    bool readAt(quint64 offset, char* out, quint64 length) override {
        return readFully(offset, out, length);
    }
    const char* inMemory(quint64 offset, quint64 length) const override {
        return offset + length <= m_headSize ? m_head + offset : nullptr;
    }

private:
    bool readFully(quint64 offset, char* out, quint64 length) const {
        while (length > 0) {
            const ssize_t count = ::pread(m_descriptor, out, length, static_cast<off_t>(offset));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            out += count;
            offset += static_cast<quint64>(count);
            length -= static_cast<quint64>(count);
        }
        return true;
    }

    static constexpr quint64 kHeadSize = 4096;
    int m_descriptor = -1;
    quint64 m_size = 0;
    char m_head[kHeadSize];
    quint64 m_headSize = 0;
};

quint16 le16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 le32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// --- PE32 / PE32+: the fixed file information of the RT_VERSION resource ---

constexpr quint16 kPe32Magic = 0x10B;
constexpr quint16 kPe32PlusMagic = 0x20B;
constexpr quint32 kResourceTableIndex = 2;
constexpr quint32 kRtVersion = 16;
constexpr quint32 kVersionInfoId = 1; // VS_VERSION_INFO, the id Windows looks up
constexpr quint32 kSubdirectoryFlag = 0x80000000;
constexpr quint32 kFixedFileInfoSignature = 0xFEEF04BD;
// VS_VERSIONINFO: three words, the key "VS_VERSION_INFO" in UTF-16 with its
// terminator, padding to 32 bits, then the 52 bytes of VS_FIXEDFILEINFO.
constexpr qsizetype kFixedInfoOffset = 40;
constexpr qsizetype kFixedInfoSize = 52;
constexpr char16_t kVersionInfoKey[] = u"VS_VERSION_INFO";

struct Section {
    quint32 virtualAddress;
    quint32 rawSize;
    quint32 rawPointer;
};

// Where the bytes at a relative virtual address lie in the file, and how many
// of them the section holds from there.
struct FileRange {
    quint64 offset;
    quint64 length;
};

class PeImage {
public:
    explicit PeImage(ImageBytes& bytes)
        : m_bytes(bytes) {}

    std::optional<FileVersion> version() {
        const auto resources = resourceTable();
        if (!resources)
            return std::nullopt;
        m_resources = *resources;
        const auto type = childDirectory(0, kRtVersion);
        const auto name = type ? childDirectory(*type, kVersionInfoId) : std::nullopt;
        const auto leaf = name ? firstDataEntry(*name) : std::nullopt;
        return leaf ? fixedFileVersion(*leaf) : std::nullopt;
    }

private:
    // The resource table's place in the file, from the optional header's data
    // directory and the section table.
    std::optional<FileRange> resourceTable() {
        const auto dos = m_bytes.block(0, 64);
        if (!dos || !dos->startsWith("MZ"))
            return std::nullopt;
        const quint64 peOffset = le32(*dos, 0x3C);
        const auto coff = m_bytes.block(peOffset, 24);
        if (!coff || !coff->startsWith(QByteArrayView("PE\0\0", 4)))
            return std::nullopt;
        const quint16 sectionCount = le16(*coff, 6);
        const quint16 optionalSize = le16(*coff, 20);
        const auto optional = m_bytes.block(peOffset + 24, optionalSize);
        if (!optional || optional->size() < 2)
            return std::nullopt;
        const quint16 magic = le16(*optional, 0);
        if (magic != kPe32Magic && magic != kPe32PlusMagic)
            return std::nullopt;
        const qsizetype directories = magic == kPe32Magic ? 96 : 112;
        const qsizetype entry = directories + 8 * kResourceTableIndex;
        if (optional->size() < entry + 8 || le32(*optional, directories - 4) <= kResourceTableIndex)
            return std::nullopt;
        const auto table = m_bytes.block(peOffset + 24 + optionalSize, 40ULL * sectionCount);
        if (!table)
            return std::nullopt;
        for (qsizetype at = 0; at < table->size(); at += 40)
            m_sections.push_back(
                {le32(*table, at + 12), le32(*table, at + 16), le32(*table, at + 20)});
        return mapAddress(le32(*optional, entry));
    }

    std::optional<FileRange> mapAddress(quint32 address) const {
        for (const Section& section : m_sections) {
            if (address < section.virtualAddress)
                continue;
            const quint64 delta = address - section.virtualAddress;
            if (delta < section.rawSize)
                return FileRange{section.rawPointer + delta, section.rawSize - delta};
        }
        return std::nullopt;
    }

    // A block inside the resource table, at an offset from its start.
    std::optional<QByteArray> resourceBlock(quint64 offset, quint64 length) {
        if (!fits(offset, length, m_resources.length))
            return std::nullopt;
        return m_bytes.block(m_resources.offset + offset, length);
    }

    // The entries of the resource directory at offset: pairs of name or id and
    // the offset of a subdirectory (high bit set) or of a data entry.
    std::optional<QByteArray> directoryEntries(quint64 offset) {
        const auto header = resourceBlock(offset, 16);
        if (!header)
            return std::nullopt;
        const quint64 count = quint64(le16(*header, 12)) + le16(*header, 14);
        return resourceBlock(offset + 16, 8 * count);
    }

    std::optional<quint64> childDirectory(quint64 directory, quint32 id) {
        const auto entries = directoryEntries(directory);
        if (!entries)
            return std::nullopt;
        for (qsizetype at = 0; at < entries->size(); at += 8) {
            const quint32 target = le32(*entries, at + 4);
            if (le32(*entries, at) == id && (target & kSubdirectoryFlag))
                return target & ~kSubdirectoryFlag;
        }
        return std::nullopt;
    }

    // The language level: the first language present, as Windows falls back to.
    std::optional<quint64> firstDataEntry(quint64 directory) {
        const auto entries = directoryEntries(directory);
        if (!entries || entries->isEmpty())
            return std::nullopt;
        const quint32 target = le32(*entries, 4);
        if (target & kSubdirectoryFlag)
            return std::nullopt;
        return target;
    }

    std::optional<FileVersion> fixedFileVersion(quint64 dataEntry) {
        const auto entry = resourceBlock(dataEntry, 16);
        if (!entry)
            return std::nullopt;
        const auto data = mapAddress(le32(*entry, 0));
        const quint64 size = le32(*entry, 4);
        constexpr quint64 needed = kFixedInfoOffset + kFixedInfoSize;
        if (!data || size < needed || data->length < needed)
            return std::nullopt;
        const auto info = m_bytes.block(data->offset, needed);
        if (!info || le16(*info, 0) < needed || le16(*info, 2) < kFixedInfoSize)
            return std::nullopt;
        for (qsizetype i = 0; i < qsizetype(std::size(kVersionInfoKey)); ++i) {
            if (le16(*info, 6 + 2 * i) != kVersionInfoKey[i])
                return std::nullopt;
        }
        if (le32(*info, kFixedInfoOffset) != kFixedFileInfoSignature)
            return std::nullopt;
        return FileVersion{le32(*info, kFixedInfoOffset + 8), le32(*info, kFixedInfoOffset + 12)};
    }

    ImageBytes& m_bytes;
    std::vector<Section> m_sections;
    FileRange m_resources{0, 0};
};

// --- ELF: our version note in a PT_NOTE segment ---

constexpr quint32 kPtNote = 4;

class ElfImage {
public:
    explicit ElfImage(ImageBytes& bytes)
        : m_bytes(bytes) {}

    std::optional<FileVersion> version() {
        const auto header = m_bytes.block(0, 52);
        if (!header || !header->startsWith("\x7F"
                                           "ELF"))
            return std::nullopt;
        m_wide = header->at(4) == 2;
        m_bigEndian = header->at(5) == 2;
        if ((header->at(4) != 1 && !m_wide) || (header->at(5) != 1 && !m_bigEndian))
            return std::nullopt;
        const auto full = m_bytes.block(0, m_wide ? 64 : 52);
        if (!full)
            return std::nullopt;
        const quint64 tableOffset = m_wide ? u64(*full, 32) : u32(*full, 28);
        const quint16 entrySize = u16(*full, m_wide ? 54 : 42);
        const quint16 entryCount = u16(*full, m_wide ? 56 : 44);
        if (entrySize < (m_wide ? 56 : 32))
            return std::nullopt;
        const auto table = m_bytes.block(tableOffset, quint64(entrySize) * entryCount);
        if (!table)
            return std::nullopt;
        for (qsizetype at = 0; at < table->size(); at += entrySize) {
            if (u32(*table, at) != kPtNote)
                continue;
            const quint64 offset = m_wide ? u64(*table, at + 8) : u32(*table, at + 4);
            const quint64 size = m_wide ? u64(*table, at + 32) : u32(*table, at + 16);
            const quint64 align = m_wide ? u64(*table, at + 48) : u32(*table, at + 28);
            if (const auto segment = m_bytes.block(offset, size)) {
                if (const auto found = versionNote(*segment, align == 8 ? 8 : 4))
                    return found;
            }
        }
        return std::nullopt;
    }

private:
    std::optional<FileVersion> versionNote(const QByteArray& segment, quint64 align) const {
        const auto padded = [align](quint64 n) {
            return (n + align - 1) / align * align;
        };
        const auto total = static_cast<quint64>(segment.size());
        quint64 at = 0;
        while (fits(at, 12, total)) {
            const quint64 nameSize = u32(segment, at);
            const quint64 descSize = u32(segment, at + 4);
            const quint32 type = u32(segment, at + 8);
            const quint64 name = at + 12;
            if (!fits(name, padded(nameSize), total))
                return std::nullopt;
            const quint64 desc = name + padded(nameSize);
            if (!fits(desc, padded(descSize), total))
                return std::nullopt;
            if (isVersionNote(segment, name, nameSize, descSize, type)) {
                const auto i = static_cast<qsizetype>(desc);
                return FileVersion{u32(segment, i), u32(segment, i + 4)};
            }
            at = desc + padded(descSize);
        }
        return std::nullopt;
    }

    static bool isVersionNote(const QByteArray& segment, quint64 name, quint64 nameSize,
                              quint64 descSize, quint32 type) {
        return type == kVersionNoteType && descSize == 8 && nameSize == sizeof(kVersionNoteOwner) &&
               std::memcmp(segment.constData() + name, kVersionNoteOwner, nameSize) == 0;
    }

    quint16 u16(const QByteArray& b, quint64 at) const {
        const char* p = b.constData() + at;
        return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    quint32 u32(const QByteArray& b, quint64 at) const {
        const char* p = b.constData() + at;
        return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    quint64 u64(const QByteArray& b, quint64 at) const {
        const char* p = b.constData() + at;
        return m_bigEndian ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
    }

    ImageBytes& m_bytes;
    bool m_wide = false;
    bool m_bigEndian = false;
};

std::optional<FileVersion> readVersion(ImageBytes& bytes) {
    if (auto version = PeImage(bytes).version())
        return version;
    return ElfImage(bytes).version();
}

} // namespace

QString FileVersion::text() const {
    const quint32 parts[] = {mostSignificant >> 16, mostSignificant & 0xFFFF,
                             leastSignificant >> 16, leastSignificant & 0xFFFF};
    QString text;
    text.reserve(23);
    for (const quint32 part : parts) {
        if (!text.isEmpty())
            text += u'.';
        text += QString::number(part);
    }
    return text;
}

std::optional<FileVersion> readFileVersion(const QString& path) {
    FileImage image;
    if (!image.open(path))
        return std::nullopt;
    return readVersion(image);
}

std::optional<FileVersion> readImageVersion(QByteArrayView image) {
    MemoryImage bytes(image);
    return readVersion(bytes);
}

} // namespace core
