#include "core/archive/ArchiveExtraction.h"

#include "core/archive/MemberPaths.h"
#include "core/archive/ReplacementSet.h"
#include "core/archive/SelfExtractingArchive.h"
#include "core/archive/WriteBehind.h"
#include "core/support/FileAccess.h"
#include "core/support/FreeSpace.h"
#include "platform/Utf8Names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <climits>
#include <utility>

namespace core {
namespace {

QString outsideError(const QString& name) {
    return QStringLiteral("O arquivo compactado contém um item fora da pasta de destino: %1")
        .arg(name);
}

QString notFileNorFolderError(const QString& name) {
    return QStringLiteral("O arquivo compactado contém um item que não é arquivo nem pasta: %1")
        .arg(name);
}

// The archive file as libarchive sees it: from the start of its 7z archive,
// which follows the program stub in a self-extracting one.
class ArchiveFile {
public:
    explicit ArchiveFile(const QString& path)
        : m_buffer(1 << 20, Qt::Uninitialized) {
        m_file.open(openRegularFile(path), QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle);
        if (!path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            return;
        const auto start = selfExtractingArchiveStart(m_file);
        if (!start)
            throw ArchiveFormatError(
                QStringLiteral("O arquivo %1 não é um autoextraível 7z").arg(path));
        m_start = *start;
    }

    // Hands the file to a new reading, from the archive's first byte.
    void attach(archive* reader) {
        m_file.seek(m_start);
        archive_read_set_callback_data(reader, this);
        archive_read_set_read_callback(reader, &ArchiveFile::read);
        archive_read_set_seek_callback(reader, &ArchiveFile::seek);
        archive_read_set_skip_callback(reader, &ArchiveFile::skip);
    }

    // The system's error of a failed read, 0 when none failed.
    int readError() const { return m_readError; }
    bool isEmpty() const { return m_file.size() <= m_start; }

private:
    static la_ssize_t read(archive* reader, void* self, const void** block) {
        auto* file = static_cast<ArchiveFile*>(self);
        const qint64 count = file->m_file.read(file->m_buffer.data(), file->m_buffer.size());
        if (count < 0) {
            file->m_readError = errno != 0 ? errno : EIO;
            archive_set_error(reader, file->m_readError, "read");
            return ARCHIVE_FATAL;
        }
        *block = file->m_buffer.constData();
        return count;
    }

    static la_int64_t seek(archive*, void* self, la_int64_t offset, int whence) {
        auto* file = static_cast<ArchiveFile*>(self);
        const qint64 base = whence == SEEK_SET   ? file->m_start
                            : whence == SEEK_CUR ? file->m_file.pos()
                                                 : file->m_file.size();
        const qint64 target = base + offset;
        if (target < file->m_start || !file->m_file.seek(target))
            return ARCHIVE_FATAL;
        return target - file->m_start;
    }

    static la_int64_t skip(archive*, void* self, la_int64_t request) {
        auto* file = static_cast<ArchiveFile*>(self);
        const qint64 step = qMin<qint64>(request, file->m_file.size() - file->m_file.pos());
        return step > 0 && file->m_file.seek(file->m_file.pos() + step) ? step : 0;
    }

    QFile m_file;
    QByteArray m_buffer;
    qint64 m_start = 0;
    int m_readError = 0;
};

// The library's reason for an archive it cannot read, in Portuguese: its own
// texts are English.
QString formatFailureReason(const char* libraryText) {
    const QString text = QString::fromUtf8(libraryText);
    const auto says = [&text](const char* words) {
        return text.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    if (says("Unrecognized archive format") || says("Not 7-Zip") || says("find out 7-Zip header"))
        return QStringLiteral("não está no formato 7z");
    if (says("encrypted") || says("crypto"))
        return QStringLiteral("o conteúdo é protegido por senha, o que não é aceito");
    if (says("unsupported") || says("not supported") || says("codec"))
        return QStringLiteral("usa um método de compressão que não é aceito");
    if (says("memory") || says("allocate"))
        return QStringLiteral("memória insuficiente");
    if (says("truncated"))
        return QStringLiteral("o arquivo está incompleto");
    return QStringLiteral("arquivo danificado ou incompleto");
}

// One pass over the members, with only the 7z format enabled.
class ArchiveReader {
public:
    ArchiveReader(ArchiveFile& file, const QString& path)
        : m_reader(archive_read_new())
        , m_file(file)
        , m_path(path) {
        archive_read_support_format_7zip(m_reader);
        file.attach(m_reader);
        if (archive_read_open1(m_reader) != ARCHIVE_OK)
            fail();
    }
    ~ArchiveReader() { archive_read_free(m_reader); }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next member, or nullptr after the last.
    archive_entry* next() {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(m_reader, &entry);
        if (result == ARCHIVE_EOF)
            return nullptr;
        if (result < ARCHIVE_WARN)
            fail();
        return entry;
    }

    // The next block of the current member's data; false after its last.
    // The library tells a member whose data fails its checksum only with a
    // warning, on its last block.
    bool nextBlock(const QString& member, const char** data, qint64* size, qint64* offset) {
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t at = 0;
        const int result = archive_read_data_block(m_reader, &block, &length, &at);
        if (result == ARCHIVE_EOF)
            return false;
        if (result == ARCHIVE_WARN)
            throw ArchiveFormatError(
                QStringLiteral("O arquivo %1 está danificado: o conteúdo de %2 não confere com a "
                               "sua soma de verificação")
                    .arg(m_path, member));
        if (result != ARCHIVE_OK)
            fail();
        *data = static_cast<const char*>(block);
        *size = static_cast<qint64>(length);
        *offset = at;
        return true;
    }

    [[noreturn]] void fail() const {
        if (m_file.readError() != 0)
            throw ArchiveFormatError(
                fileSystemFailure(QStringLiteral("ler o arquivo"), m_path, m_file.readError()));
        const char* text = archive_error_string(m_reader);
        const QString reason = m_file.isEmpty() ? QStringLiteral("o arquivo está vazio")
                                                : formatFailureReason(text ? text : "");
        throw ArchiveFormatError(
            QStringLiteral("O arquivo %1 não pôde ser lido como arquivo compactado 7z: %2")
                .arg(m_path, reason));
    }

private:
    archive* m_reader;
    const ArchiveFile& m_file;
    QString m_path;
};

QString entryName(archive_entry* entry) {
    const wchar_t* name = archive_entry_pathname_w(entry);
    return name ? QString::fromWCharArray(name) : QString();
}

// The member's path below the target folder. Module archives hold files and
// folders only: a link could lead anywhere, through others, and a pipe or a
// device has no place among a module's files.
QString checkedMemberPath(archive_entry* entry) {
    const QString name = entryName(entry);
    const auto relative = memberRelativePath(name);
    if (!relative)
        throw Error(outsideError(name));
    if (const wchar_t* target = archive_entry_symlink_w(entry))
        throw Error(
            notFileNorFolderError(name + QStringLiteral(" -> ") + QString::fromWCharArray(target)));
    const auto type = archive_entry_filetype(entry);
    if (archive_entry_hardlink_w(entry) || (type != AE_IFREG && type != AE_IFDIR))
        throw Error(notFileNorFolderError(name));
    if (type == AE_IFREG && relative->isEmpty())
        throw Error(outsideError(name));
    for (const QString& part : relative->split(QLatin1Char('/'))) {
        if (QFile::encodeName(part).size() > NAME_MAX)
            throw Error(QStringLiteral("Nome de arquivo longo demais: %1").arg(name));
    }
    return *relative;
}

// New files get the stored permissions, without write access for others and
// without special bits.
QFileDevice::Permissions newFilePermissions(archive_entry* entry) {
    const mode_t mode = archive_entry_perm(entry) & 0755;
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {{0100, QFileDevice::ExeOwner},
                                                               {0040, QFileDevice::ReadGroup},
                                                               {0010, QFileDevice::ExeGroup},
                                                               {0004, QFileDevice::ReadOther},
                                                               {0001, QFileDevice::ExeOther}};
    for (const auto& [bit, permission] : bits) {
        if (mode & bit)
            permissions |= permission;
    }
    return permissions;
}

QDateTime entryTime(archive_entry* entry) {
    if (!archive_entry_mtime_is_set(entry))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(archive_entry_mtime(entry)) * 1000 +
                                          archive_entry_mtime_nsec(entry) / 1000000);
}

bool isWanted(const ExtractionRules& rules, const QString& member) {
    return !rules.wanted || rules.wanted(member);
}

QString tooLargeError(const QString& path, qint64 limit) {
    return QStringLiteral("O arquivo %1 se descompacta em mais de %2 MB, mais do que o esperado "
                          "para ele; nada foi descompactado.")
        .arg(path)
        .arg((limit + (1 << 20) - 1) >> 20);
}

// Nothing is unpacked that would not fit: the new files are written in full
// beside the old ones, which go only at the end.
void checkFreeSpace(const QString& folder, qint64 total) {
    const std::optional<qint64> room = spaceToFill(folder);
    if (room && total > *room)
        throw Error(QStringLiteral("Não há espaço para descompactar em %1: são necessários %2 MB "
                                   "e há %3 MB livres.")
                        .arg(QDir::toNativeSeparators(folder))
                        .arg((total + kFreeSpaceMargin) >> 20)
                        .arg(qMax<qint64>(*room + kFreeSpaceMargin, 0) >> 20));
}

// Checks every member before anything is written, and adds up the sizes of
// the members to unpack.
qint64 checkMembers(ArchiveFile& file, const QString& path, const ExtractionRules& rules) {
    ArchiveReader reader(file, path);
    qint64 total = 0;
    while (archive_entry* entry = reader.next()) {
        const QString member = checkedMemberPath(entry);
        if (!isWanted(rules, member))
            continue;
        if (rules.refused) {
            if (const auto reason = rules.refused(member))
                throw Error(QStringLiteral("O arquivo %1 não foi descompactado: contém %2, %3.")
                                .arg(path, member, *reason));
        }
        if (archive_entry_filetype(entry) == AE_IFREG)
            total += qMax<qint64>(archive_entry_size(entry), 0);
        if (total > rules.sizeLimit)
            throw Error(tooLargeError(path, rules.sizeLimit));
    }
    return total;
}

// Writes the members beside their places below the target folder, and puts
// them all in place at the end. The checks and the unpacking run on the
// calling thread, the file system's work behind them on the writing thread:
// until that is idle, only its jobs touch m_files and m_file.
class MemberWriter {
public:
    MemberWriter(const QString& archivePath, const QString& folder,
                 const ExtractionCallbacks& callbacks, const ExtractionRules& rules)
        : m_archivePath(archivePath)
        , m_root(QDir(folder).absolutePath())
        , m_callbacks(callbacks)
        , m_rules(rules) {
        m_files.makeFolder(m_root);
        m_realRoot = QFileInfo(m_root).canonicalFilePath();
    }

    // The members skipped as not wanted.
    const QStringList& skipped() const { return m_skipped; }

    void writeAll(ArchiveReader& reader) {
        try {
            while (archive_entry* entry = reader.next())
                write(reader, entry);
        } catch (...) {
            // The writing lags behind: a failure there belongs to an earlier
            // member, so it is the one to tell.
            m_writing.wait();
            throw;
        }
        m_writing.wait();
        checkUnpacked();
        m_files.commit();
    }

private:
    void checkUnpacked() const {
        if (!m_rules.unpackedRefused)
            return;
        QHash<QString, QString> unpacked;
        for (const auto& file : m_files.files())
            unpacked.insert(file->target().mid(m_root.size() + 1), file->newPath());
        if (const auto reason = m_rules.unpackedRefused(unpacked))
            throw Error(QStringLiteral("O arquivo %1 não foi instalado: %2.")
                            .arg(QDir::toNativeSeparators(m_archivePath), *reason));
    }

    // The writing takes the data in pieces small enough to be still in the
    // processor's cache, and wakes for a few of them at a time.
    static constexpr qsizetype kPieceSize = 128 << 10;
    static constexpr qint64 kBatchSize = 4 * kPieceSize;
    static constexpr qint64 kMaxQueued = 32 * kPieceSize;

    void write(ArchiveReader& reader, archive_entry* entry) {
        const QString relative = checkedMemberPath(entry);
        if (!isWanted(m_rules, relative)) {
            m_skipped.append(relative);
            return;
        }
        const QString path = m_root + QLatin1Char('/') + relative;
        const qint64 size = qMax<qint64>(archive_entry_size(entry), 0);
        if (m_callbacks.memberStarted)
            m_callbacks.memberStarted(relative, size);
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            makeFolderInside(path, relative);
        } else {
            makeFolderInside(QFileInfo(path).path(), relative);
            writeFile(reader, entry, path, relative);
        }
    }

    void writeFile(ArchiveReader& reader, archive_entry* entry, const QString& path,
                   const QString& relative) {
        const QFileDevice::Permissions permissions = newFilePermissions(entry);
        m_writing.post([this, path, permissions] {
            m_file = &m_files.newFile(path);
            m_file->setNewFilePermissions(permissions);
        });
        const char* data = nullptr;
        qint64 size = 0;
        qint64 offset = 0;
        qint64 written = 0;
        while (reader.nextBlock(relative, &data, &size, &offset)) {
            written = offset + size;
            if (m_done + written > m_rules.sizeLimit)
                throw Error(tooLargeError(m_archivePath, m_rules.sizeLimit));
            addToPiece(data, size, offset);
            if (m_callbacks.progress)
                m_callbacks.progress(relative, m_done + written, written);
        }
        postPiece();
        m_writing.post([this, time = entryTime(entry)] { m_file->finish(time); });
        m_done += written;
    }

    // Copies a block of the member's data into the piece that goes to the
    // writing next: the library's block lasts only until the next is read.
    void addToPiece(const char* data, qint64 size, qint64 offset) {
        const qint64 pieceEnd = m_pieceStart + qint64(m_piece.size());
        if (offset != pieceEnd || qint64(m_piece.size()) + size > kPieceSize)
            postPiece();
        if (m_piece.empty()) {
            m_piece = m_writing.buffer();
            m_piece.reserve(kPieceSize);
            m_pieceStart = offset;
        }
        m_piece.insert(m_piece.end(), data, data + size);
    }

    void postPiece() {
        if (m_piece.empty())
            return;
        m_writing.post(std::exchange(m_piece, {}),
                       [this, start = m_pieceStart](const WriteBehind::Buffer& data) {
                           m_file->seek(start);
                           m_file->write(data.data(), qint64(data.size()));
                       });
    }

    // Has folder created, refusing to do it through a link that leads
    // outside. Only folders below the target's real one are ever created, so
    // the check need not wait for the creations queued before.
    void makeFolderInside(const QString& folder, const QString& member) {
        if (m_folders.contains(folder))
            return;
        QString existing = folder;
        while (!QFileInfo::exists(existing))
            existing = QFileInfo(existing).path();
        const QString real = QFileInfo(existing).canonicalFilePath();
        if (real != m_realRoot && !real.startsWith(m_realRoot + QLatin1Char('/')))
            throw Error(outsideError(member));
        m_folders.insert(folder);
        m_writing.post([this, folder] { m_files.makeFolder(folder); });
    }

    QString m_archivePath;
    QString m_root;
    QString m_realRoot;
    const ExtractionCallbacks& m_callbacks;
    const ExtractionRules& m_rules;
    QStringList m_skipped;
    QSet<QString> m_folders;
    qint64 m_done = 0;
    WriteBehind::Buffer m_piece;
    qint64 m_pieceStart = 0;
    ReplacementSet m_files;
    ReplacementFile* m_file = nullptr;
    // Last, so that its thread stops before the files it works on go.
    WriteBehind m_writing{kBatchSize, kMaxQueued};
};

} // namespace

QStringList extractArchive(const QString& archivePath, const QString& folder,
                           const ExtractionCallbacks& callbacks, const ExtractionRules& rules) {
    // Member names are Unicode in a 7z archive; they must not depend on the
    // locale the program was started with.
    const platform::Utf8NamesScope utf8Names;
    ArchiveFile file(archivePath);
    const qint64 total = checkMembers(file, archivePath, rules);
    checkFreeSpace(folder, total);
    if (callbacks.opened)
        callbacks.opened(total);
    MemberWriter writer(archivePath, folder, callbacks, rules);
    ArchiveReader reader(file, archivePath);
    writer.writeAll(reader);
    return writer.skipped();
}

bool Descompacta(const QString& diretorio, const QString& arquivoCompactado,
                 const ExtractionCallbacks& callbacks) {
    try {
        extractArchive(arquivoCompactado, diretorio, callbacks);
        return true;
    } catch (const ArchiveFormatError&) {
        return false;
    } catch (const Error& error) {
        throw Error(QStringLiteral("Ocorreram problemas!!!\rErro: ") + error.message());
    }
}

} // namespace core
