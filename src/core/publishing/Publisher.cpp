/*
 * Builds a whole new publication in a staging folder and swaps it in. publish constructs a
 * Publication, whose members find 7z, read the publication table and list the origin's modules
 * before anything else runs. run then reads the current publication, reusing its files only when
 * its manifest verifies with this key. It prepares each module's catalogue record in order,
 * copying archives whose module file is unchanged, and packs the remaining modules on worker
 * threads, appending each result to m_files and m_sources. The catalogue, publicacao.origens, the
 * manifest listing m_files and its signature follow, and only then is the folder committed.
 */
#include "core/publishing/Publisher.h"

#include "core/discovery/CatalogueRecord.h"
#include "core/discovery/VersionReader.h"
#include "core/publishing/CatalogueWriter.h"
#include "core/publishing/HashingOutput.h"
#include "core/publishing/MemberStaging.h"
#include "core/publishing/OrderedWork.h"
#include "core/publishing/PublicationFolder.h"
#include "core/publishing/PublicationTable.h"
#include "core/publishing/PublishedSources.h"
#include "core/publishing/ServedName.h"
#include "core/publishing/SevenZipProgram.h"
#include "core/publishing/SourceReading.h"
#include "core/signing/PublicationManifest.h"
#include "core/signing/SecretKey.h"
#include "core/signing/Signature.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core::publishing {

namespace {

using signing::PublicationManifest;
using signing::PublishedFile;

const QString kCatalogueArchive = QStringLiteral("versao.zip");
const QString kCatalogueMember = QStringLiteral("VERSAO.XML");
const QString kSignatureSuffix = QStringLiteral(".minisig");
const QString kReadModule = QStringLiteral("ler o módulo");

// Paths in messages are shown with the platform's native separators.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A module file of the origin folder.
struct Module {
    QString path;
    QString name;   // ARQUIVO: the file's name in lower case, as installed
    QString served; // its name in velt8zip/
};

// The module files of the origin, by name; every other entry but the table
// is refused, as is a module the updater would not know where to fetch.
std::vector<Module> originModules(const QString& origin) {
    requireFolder(QStringLiteral("ler a pasta de origem"), origin);
    const QDir folder(origin);
    std::vector<Module> modules;
    QHash<QString, QString> servedBy;
    // Hidden and system entries are listed too, so nothing in the folder escapes the checks, and
    // the sorting by name sets the order of modules, records and manifest entries.
    for (const QString& entry : folder.entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.compare(QLatin1String(PublicationTable::kFileName), Qt::CaseInsensitive) == 0)
            continue;
        const QString path = folder.filePath(entry);
        if (QFileInfo(path).isDir())
            throw Error(QStringLiteral("%1 é uma pasta: a pasta de origem guarda só os "
                                       "módulos e o %2.")
                            .arg(shown(path), QLatin1String(PublicationTable::kFileName)));
        // Names are lower-cased before servedName, so "A.exe" and "a.exe" get the same served name
        // and the second one is refused just below.
        const QString name = entry.toLower();
        const auto served = servedName(name);
        if (!served)
            throw Error(QStringLiteral("O módulo %1 não tem nome de arquivo no servidor: o "
                                       "atualizador busca só módulos .exe, .dll, .chm, .aff e "
                                       ".dic.")
                            .arg(shown(path)));
        if (servedBy.contains(*served))
            throw Error(QStringLiteral("Os módulos %1 e %2 seriam publicados com o mesmo nome, %3.")
                            .arg(servedBy.value(*served), entry, *served));
        // servedBy keeps the first entry that claimed each served name, so the message can name
        // both modules.
        servedBy.insert(*served, entry);
        modules.push_back({path, name, *served});
    }
    if (modules.empty())
        throw Error(QStringLiteral("A pasta %1 não tem módulos para publicar.").arg(shown(origin)));
    return modules;
}

// A file 7z has just written into folder: served to every client as the
// others, readable by all and written by none but the publisher, on disk
// before the swap, and what the manifest lists for it (one read).
PublishedFile writtenFile(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    OpenFile file(path, QStringLiteral("ler o arquivo"), false);
    const SourceDigest digest = file.readAll([](QByteArrayView) {});
    // Masking with 0644 drops every execute bit and the write bits of group and others: 0755
    // becomes 0644, while 0600 stays 0600. fsync puts the bytes on disk before commit swaps the
    // folder.
    if (::fchmod(file.descriptor(), file.permissions() & 0644) != 0 ||
        ::fsync(file.descriptor()) != 0)
        throw Error(fileSystemFailure(QStringLiteral("gravar o arquivo"), path, errno));
    return {name, digest.size, digest.sha256};
}

bool isProgramOrLibrary(const QString& name) {
    // The comparison is case-sensitive; it relies on module names already being in lower case.
    return name.endsWith(QLatin1String(".exe")) || name.endsWith(QLatin1String(".dll"));
}

QDateTime localTime(qint64 milliseconds) {
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
}

// The previous publication, as far as it can be trusted to reuse its files.
struct Previous {
    // Stays 0 when there is no current publication, so the first one gets sequence 1.
    quint64 sequence = 0;
    QHash<QString, PublishedFile> files; // by name, when signed by the same key
    PublishedSources sources;
};

// A module once its file has been looked at.
struct Prepared {
    CatalogueRecord record;
    PublishedSources::Source source;
    std::optional<PublishedFile> kept; // the current publication's archive, copied
};

// What a worker thread wrote for a module.
struct Written {
    PublishedFile file;
    SourceDigest digest;
    FileOutcome outcome = FileOutcome::Packed;
};

class Publication {
public:
    Publication(const PublishRequest& request, const signing::SecretKey& key,
                const PublishProgress& progress)
        : m_request(request)
        , m_key(key)
        , m_progress(progress)
        , m_table(request.origin)
        , m_modules(originModules(request.origin))
        , m_folder(request.destination) {}

    PublishResult run() {
        const Previous previous = readPrevious();
        PublishResult result;
        result.sequence = previous.sequence + 1;
        // A previous sequence at the largest quint64 wraps to 0 when incremented, and such a
        // publication is refused.
        if (result.sequence == 0)
            throw Error(QStringLiteral("A sequência da publicação em %1 chegou ao fim.")
                            .arg(shown(m_folder.destination())));
        // What each module's file tells, and the archives kept, first; the
        // archives to write are then packed side by side.
        std::vector<Prepared> prepared;
        // Preparation runs one module at a time, before any packing; an Error from any module
        // stops the run before the staging folder gets a single archive.
        for (const Module& module : m_modules)
            prepared.push_back(prepare(module, previous));
        MemberStaging members(m_folder.staging());
        runInOrder<Written>(
            int(prepared.size()),
            [&](int index) {
                // Runs on a worker thread. A kept module needs no work, so it returns an empty
                // Written that the second callback ignores.
                return prepared[index].kept ? Written{} : writeModule(m_modules[index], members);
            },
            [&](int index, Written& written) {
                Prepared& module = prepared[index];
                const bool kept = module.kept.has_value();
                if (kept)
                    ++result.kept;
                else
                    module.source.digest = written.digest;
                const PublishedFile& file = kept ? *module.kept : written.file;
                m_files.append(file);
                m_sources.sources.append(module.source);
                // The size is recorded in KiB: a 2048-byte module gives 2.0.
                module.record.tamanho = double(module.source.digest.size) / 1024.0;
                m_progress(file.name, kept ? FileOutcome::Kept : written.outcome);
            });
        // Records are taken from prepared, so they follow module order, whatever order the workers
        // finished in.
        std::vector<CatalogueRecord> records;
        for (const Prepared& module : prepared)
            records.push_back(module.record);
        result.modules = int(records.size());
        writeCatalogue(records, members);
        members.finish();
        // publicacao.origens is listed in the manifest, which is what lets the next run check it
        // through readVerified before trusting it.
        writeSmall(PublishedSources::kFileName, m_sources.text(), true);
        // The manifest comes last because it lists every file appended to m_files; the manifest
        // and its signature are not listed in it.
        writeManifest(result.sequence);
        m_folder.commit();
        return result;
    }

private:
    QString current(const QString& name) const {
        return QDir(m_folder.destination()).filePath(name);
    }

    // The current publication's sequence, and its files when its manifest
    // carries this key's signature (a publication made by another key, or
    // altered on the server, lends nothing to the new one).
    Previous readPrevious() const {
        Previous previous;
        const QString manifestPath = current(QLatin1String(PublicationManifest::kFileName));
        // Without a current publication or its manifest, nothing is reused and the sequence starts
        // over from 0.
        if (!m_folder.hasCurrent() || !QFileInfo::exists(manifestPath))
            return previous;
        QByteArray text;
        {
            OpenFile file(manifestPath, QStringLiteral("ler o manifesto"), false);
            // The size is checked before reading, so an oversized manifest is never loaded into
            // memory.
            if (file.size() > PublicationManifest::kMaxSize)
                throw Error(
                    QStringLiteral("O manifesto %1 é grande demais.").arg(shown(manifestPath)));
            file.readAll([&text](QByteArrayView bytes) { text += bytes; });
        }
        const PublicationManifest manifest = PublicationManifest::parse(text, manifestPath);
        // The sequence is taken before the signature check, so even a publication made with
        // another key is followed by one numbered above it.
        previous.sequence = manifest.sequence;
        try {
            const QString signaturePath = manifestPath + kSignatureSuffix;
            QBuffer data(&text);
            data.open(QIODevice::ReadOnly);
            signing::verify(m_key.publicKey(), signing::Signature::fromFile(signaturePath), data,
                            manifestPath, signaturePath);
        } catch (const Error&) {
            // Any Error from reading the signature or verifying it leaves files empty: every
            // archive is then written afresh.
            return previous;
        }
        for (const PublishedFile& file : manifest.files)
            previous.files.insert(file.name, file);
        // The sources file is used only when the manifest lists it, its bytes match that entry and
        // it parses; otherwise sources stays empty and no module is kept.
        const auto sources = readVerified(PublishedSources::kFileName, previous.files);
        if (const auto parsed = sources ? PublishedSources::parse(*sources) : std::nullopt)
            previous.sources = *parsed;
        return previous;
    }

    // A small file of the current publication, when it matches its manifest.
    std::optional<QByteArray> readVerified(const QString& name,
                                           const QHash<QString, PublishedFile>& files) const {
        const auto listed = files.constFind(name);
        // A listed size above kMaxSize is refused before the file is opened.
        if (listed == files.cend() || listed->size > PublishedSources::kMaxSize)
            return std::nullopt;
        try {
            OpenFile file(current(name), QStringLiteral("ler o arquivo"), false);
            QByteArray text;
            const SourceDigest digest =
                file.readAll([&text](QByteArrayView bytes) { text += bytes; });
            if (digest.size != listed->size || digest.sha256 != listed->sha256)
                return std::nullopt;
            return text;
        } catch (const Error&) {
            return std::nullopt;
        }
    }

    // A module's catalogue record but its size, and its archive when the
    // current publication's is kept.
    Prepared prepare(const Module& module, const Previous& previous) {
        const PublicationTable::Entry entry = m_table.entry(module.name);
        OpenFile source(module.path, kReadModule, true);
        Prepared prepared;
        CatalogueRecord& record = prepared.record;
        record.arquivo = module.name;
        record.descricao = entry.description;
        record.estado = entry.state;
        // The request's user, when given, replaces the one in the table.
        record.usuario = m_request.user.value_or(m_table.user());
        const QDateTime modified = localTime(source.modifiedMs());
        record.data = modified.date();
        record.hora = modified.time();
        record.dataHoraUpload = QDateTime(m_request.now.date(), m_request.now.time(), Qt::UTC);
        if (isProgramOrLibrary(module.name) && !entry.withoutVersion) {
            const auto version = readFileVersion(module.path);
            // A version of 0.0 counts as missing, just as a version resource that cannot be read
            // does.
            if (!version || (version->mostSignificant == 0 && version->leastSignificant == 0))
                throw Error(QStringLiteral("Não foi possível ler a versão do módulo %1: o recurso "
                                           "de versão falta ou está danificado. Um programa "
                                           "publicado por data leva SemVersao=1 na seção [%2] "
                                           "do %3.")
                                .arg(shown(module.path), module.name,
                                     QLatin1String(PublicationTable::kFileName)));
            record.versaoStr = version->text();
            record.versao = QString(record.versaoStr).remove(u'.').toDouble();
        } else {
            // A module with no version is described by its last-write time, in local time.
            record.versaoStr = modified.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        }
        // The digest is left empty here; keepPrevious fills it when it reads the file, and
        // otherwise it comes from writeModule.
        prepared.source = {module.name, {}, source.modifiedMs()};
        prepared.kept = keepPrevious(module, source, previous, prepared.source.digest);
        return prepared;
    }

    // Copies the module's archive from the current publication when its
    // file is the one recorded there; digest gets what was read of it.
    std::optional<PublishedFile> keepPrevious(const Module& module, OpenFile& source,
                                              const Previous& previous, SourceDigest& digest) {
        const auto* recorded = previous.sources.find(module.name);
        const auto listed = previous.files.constFind(module.served);
        // The cheap checks come first: the module must be recorded in the previous sources, its
        // archive must be listed in the manifest, and size and last-write time must match. Only
        // then is the whole file read and hashed.
        if (recorded == nullptr || listed == previous.files.cend() ||
            recorded->digest.size != source.size() || recorded->modifiedMs != source.modifiedMs())
            return std::nullopt;
        digest = source.readAll([](QByteArrayView) {});
        if (digest != recorded->digest)
            return std::nullopt;
        try {
            OpenFile archive(current(module.served), QStringLiteral("ler o arquivo"), false);
            // The archive is copied into staging under its served name, and hashed as it is
            // written.
            HashingOutput output(m_folder.staging(), module.served);
            archive.readAll([&output](QByteArrayView bytes) { output.write(bytes); });
            const PublishedFile copied = output.finish();
            // The copy is kept only if its size and SHA-256 equal the manifest's entry. On a
            // mismatch the staged copy is removed, so writeModule can write that name afresh.
            if (copied == *listed)
                return copied;
            QFile::remove(output.path());
        } catch (const Error&) {
        }
        // Any Error while copying is swallowed, and the module is then packed again like a changed
        // one.
        return std::nullopt;
    }

    // Runs on a worker thread: touches nothing but its own files.
    Written writeModule(const Module& module, const MemberStaging& members) const {
        OpenFile source(module.path, kReadModule, true);
        Written written;
        // The updater's helpers are copied byte for byte under their own name, with no archive.
        if (isServedBare(module.name)) {
            HashingOutput output(m_folder.staging(), module.served);
            written.digest =
                source.readAll([&output](QByteArrayView bytes) { output.write(bytes); });
            written.file = output.finish();
            written.outcome = FileOutcome::Copied;
            return written;
        }
        // The member is staged in members' folder, and the digest is that of the module file as it
        // was read.
        written.digest = members.addFile(module.name, source);
        written.file = pack(module.served, members, module.name);
        // The member may be the module's file itself, linked: what was
        // packed is what was hashed only if nobody wrote it meanwhile.
        source.requireUnchanged();
        written.outcome = FileOutcome::Packed;
        return written;
    }

    // Packs a staged member into the archive served under name.
    PublishedFile pack(const QString& name, const MemberStaging& members,
                       const QString& member) const {
        // 7z writes the archive into staging, reading the member from members' folder; the member
        // is removed once it has been packed.
        m_sevenZip.pack(QDir(m_folder.staging()).filePath(name), members.folder(), member);
        members.remove(member);
        return writtenFile(m_folder.staging(), name);
    }

    void writeCatalogue(const std::vector<CatalogueRecord>& records, const MemberStaging& members) {
        // The catalogue member is stamped with the request's time, and its archive is the last one
        // listed before publicacao.origens.
        members.addBytes(kCatalogueMember, cataloguePacket(records), m_request.now);
        m_files.append(pack(kCatalogueArchive, members, kCatalogueMember));
        m_progress(kCatalogueArchive, FileOutcome::Packed);
    }

    void writeSmall(const QString& name, const QByteArray& content, bool listed) {
        HashingOutput output(m_folder.staging(), name);
        output.write(content);
        const PublishedFile file = output.finish();
        // listed decides whether the file goes into the manifest; the manifest and its signature
        // pass false.
        if (listed)
            m_files.append(file);
        m_progress(name, FileOutcome::Copied);
    }

    void writeManifest(quint64 sequence) {
        PublicationManifest manifest;
        manifest.sequence = sequence;
        if (m_request.validityDays)
            manifest.validUntil = m_request.now.toUTC().addDays(*m_request.validityDays);
        manifest.files = m_files;
        // text is kept so that the bytes signed below are exactly the bytes written.
        QByteArray text = manifest.text();
        writeSmall(QLatin1String(PublicationManifest::kFileName), text, false);

        QBuffer data(&text);
        data.open(QIODevice::ReadOnly);
        // The signature comment carries the request time in seconds since the epoch, the
        // manifest's name and the sequence, separated by tabs.
        const QByteArray comment = QStringLiteral("timestamp:%1\tfile:%2\tsequencia:%3")
                                       .arg(m_request.now.toSecsSinceEpoch())
                                       .arg(QLatin1String(PublicationManifest::kFileName))
                                       .arg(sequence)
                                       .toLatin1();
        const signing::Signature signature =
            signing::sign(m_key, data, QLatin1String(PublicationManifest::kFileName), comment);
        // The signature is written under the manifest's name plus .minisig, the path readPrevious
        // looks for.
        writeSmall(QLatin1String(PublicationManifest::kFileName) + kSignatureSuffix,
                   signature.fileText(), false);
    }

    // These three references must outlive the Publication; publish keeps it alive only for the
    // duration of its own call.
    const PublishRequest& m_request;
    const signing::SecretKey& m_key;
    const PublishProgress& m_progress;
    // Declared before m_table and m_modules, so a missing or untrusted 7z is reported before the
    // origin folder is read.
    SevenZipProgram m_sevenZip;
    PublicationTable m_table;
    std::vector<Module> m_modules;
    PublicationFolder m_folder;
    QList<PublishedFile> m_files;
    PublishedSources m_sources;
};

} // namespace

PublishResult publish(const PublishRequest& request, const signing::SecretKey& key,
                      const PublishProgress& progress) {
    // The Publication lives only for this call, and any Error it throws reaches the caller before
    // commit.
    return Publication(request, key, progress).run();
}

} // namespace core::publishing
