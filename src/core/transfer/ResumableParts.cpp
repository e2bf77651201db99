/*
 * Sweeps a parts folder and reports how much of a target its part holds. removeStaleParts groups
 * every folder entry under the part it belongs to, using partOf. For each group, a PartEntries
 * opens the part and takes an exclusive non-blocking lock on it. Through that lock it decides
 * whether the group is left alone, judged stale or removed. resumableBytesHeld reads a part's size
 * and its note without taking any lock.
 */
#include "core/transfer/ResumableParts.h"

#include "core/transfer/PartNote.h"
#include "core/transfer/PartsFolder.h"
#include "core/transfer/ResumablePart.h"
#include "platform/Descriptor_linux.h"

#include <QFileInfo>
#include <QMap>
#include <fcntl.h>
#include <sys/file.h>

namespace core {
namespace {

using SystemClock = std::chrono::system_clock;

// The part an entry of the parts folder belongs to: a part itself, its note
// or the note's temporary file; nothing for a name no part or note has.
std::optional<QString> partOf(const QString& entry) {
    const QLatin1String note(ResumablePart::kNoteSuffix);
    const bool temporary = entry.startsWith(QLatin1Char('.'));
    if (!entry.endsWith(note))
        return temporary || !ResumablePart::allowsPart(entry) ? std::nullopt
                                                              : std::optional<QString>(entry);
    // For example, "a.zip.nota" and its temporary ".a.zip.nota" both give "a.zip". The chopped
    // name must itself be one that allows a part.
    QString part = entry.chopped(note.size());
    if (temporary)
        part.remove(0, 1);
    return ResumablePart::allowsPart(part) ? std::optional<QString>(part) : std::nullopt;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entries of one part, removed together when they are stale.
class PartEntries {
public:
    PartEntries(const PartsFolder& parts, QString part, QStringList entries)
        : m_parts(parts)
        , m_part(std::move(part))
        , m_entries(std::move(entries))
        , m_file(m_parts.openFile(m_part, O_RDONLY)) {}

    // A part under its name that is not a plain file of ours, or that a
    // transfer holds, is not ours to judge.
    bool untouchable() const {
        // The open failed. If something still exists under the name, it is left alone. If nothing
        // does, the group holds only note files and stale() judges it stale.
        if (m_file.get() < 0)
            return m_parts.status(m_part).has_value();
        // Once taken, the lock stays with m_file until this object is destroyed, so it also covers
        // stale() and remove().
        return ::flock(m_file.get(), LOCK_EX | LOCK_NB) != 0;
    }

    bool stale(const QSet<QString>& currentTargets, SystemClock::time_point oldest) const {
        const QString note = m_part + QLatin1String(ResumablePart::kNoteSuffix);
        if (m_file.get() < 0 || !m_entries.contains(note) ||
            !currentTargets.contains(m_part.toCaseFolded()))
            return true;
        // Starting from min, a part and note that both fail to stat count as older than any
        // cutoff.
        SystemClock::time_point changed = SystemClock::time_point::min();
        for (const QString& name : {m_part, note}) {
            if (const std::optional<struct stat> status = m_parts.status(name))
                changed = std::max(changed, SystemClock::from_time_t(status->st_mtime));
        }
        return changed < oldest;
    }

    // Removes the entries, the part last and only while its name is still
    // the file held. Returns the names removed.
    QStringList remove() const {
        QStringList removed;
        for (const QString& name : m_entries) {
            if (name != m_part && m_parts.remove(name))
                removed << name;
        }
        struct stat held {};
        const std::optional<struct stat> named = m_parts.status(m_part);
        // The held descriptor's device and inode are compared with what the name points to now. A
        // part made anew under the same name after the open is therefore left alone.
        if (m_file.get() >= 0 && ::fstat(m_file.get(), &held) == 0 && named &&
            sameFile(held, *named) && m_parts.remove(m_part))
            removed << m_part;
        return removed;
    }

private:
    const PartsFolder& m_parts;
    QString m_part;
    QStringList m_entries;
    platform::Descriptor m_file;
};

} // namespace

QStringList removeStaleParts(const QString& folder, const QSet<QString>& currentTargets,
                             std::chrono::hours maxAge) {
    const std::optional<PartsFolder> parts = PartsFolder::open(folder, false);
    if (!parts)
        return {};
    // Targets are case-folded once here, because stale() looks up case-folded part names.
    QSet<QString> current;
    for (const QString& target : currentTargets)
        current.insert(target.toCaseFolded());
    // A part is grouped with its note and the note's temporary file, so "a.zip", "a.zip.nota" and
    // ".a.zip.nota" all fall under "a.zip".
    QMap<QString, QStringList> entriesOfPart;
    for (const QString& name : parts->names()) {
        if (const std::optional<QString> part = partOf(name))
            entriesOfPart[*part] << name;
    }

    // With the default 72 hours, a group whose latest change is more than three days old is stale.
    const SystemClock::time_point oldest = SystemClock::now() - maxAge;
    QStringList removed;
    for (auto found = entriesOfPart.cbegin(); found != entriesOfPart.cend(); ++found) {
        const PartEntries entries(*parts, found.key(), found.value());
        if (!entries.untouchable() && entries.stale(current, oldest))
            removed += entries.remove();
    }
    PartsFolder::removeIfEmpty(folder);
    return removed;
}

qint64 resumableBytesHeld(const QString& target) {
    const QFileInfo info(target);
    const std::optional<PartsFolder> parts = PartsFolder::open(info.absolutePath(), false);
    if (!parts || !ResumablePart::allowsPart(info.fileName()))
        return 0;
    const platform::Descriptor part(parts->openFile(info.fileName(), O_RDONLY));
    struct stat status {};
    if (part.get() < 0 || ::fstat(part.get(), &status) != 0)
        return 0;
    const std::optional<QByteArray> text = parts->read(
        info.fileName() + QLatin1String(ResumablePart::kNoteSuffix), PartNote::kMaxTextSize);
    const std::optional<PartNote> note = text ? PartNote::parse(*text) : std::nullopt;
    // A missing, unreadable or unparsable note means no bytes are counted as held.
    return note ? note->heldBytes(status.st_size) : 0;
}

} // namespace core
