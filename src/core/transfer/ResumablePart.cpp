#include "core/transfer/ResumablePart.h"

#include "core/support/Error.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/TransferFailure.h"
#include "platform/FileInUse.h"

#include <QFileInfo>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace core {
namespace {

constexpr int kOpenAttempts = 8;

} // namespace

bool ResumablePart::allowsPart(const QString& name) {
    const qsizetype longest =
        QFile::encodeName(PartsFolder::temporaryName(name + QLatin1String(kNoteSuffix))).size();
    return !name.startsWith(QLatin1Char('.')) &&
           !name.endsWith(QLatin1String(kNoteSuffix), Qt::CaseInsensitive) && longest <= NAME_MAX;
}

std::unique_ptr<ResumablePart> ResumablePart::open(const QString& target) {
    const QFileInfo info(target);
    if (!allowsPart(info.fileName()))
        return nullptr;
    std::optional<PartsFolder> folder = PartsFolder::open(info.absolutePath(), true);
    if (!folder || !folder->replaceable(info.fileName() + QLatin1String(kNoteSuffix)))
        return nullptr;
    // As a PartFile would: what killed transfers of the target left beside it.
    PartFile::removeAbandoned(target);
    std::unique_ptr<ResumablePart> part(new ResumablePart(std::move(*folder), target));
    if (!part->take())
        return nullptr;
    part->readNote();
    return part;
}

ResumablePart::ResumablePart(PartsFolder folder, QString target)
    : m_folder(std::move(folder))
    , m_target(std::move(target))
    , m_name(QFileInfo(m_target).fileName()) {}

// Opens the part and marks it in use. A sweep of stale parts may remove the
// part before the mark takes hold: then it is made again.
bool ResumablePart::take() {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const int fd = m_folder.openFile(m_name, O_RDWR | O_CREAT, 0666);
        if (fd < 0 || !m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                                   QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        if (platform::markFileInUse(m_file))
            return true;
        const bool removed = !m_folder.status(m_name).has_value();
        m_file.close();
        if (!removed)
            return false; // another transfer holds it
    }
    return false;
}

void ResumablePart::readNote() {
    const std::optional<QByteArray> text = m_folder.read(noteName(), PartNote::kMaxTextSize);
    std::optional<PartNote> note = text ? PartNote::parse(*text) : std::nullopt;
    if (note && note->describes(size()))
        m_note = std::move(note);
    m_file.seek(size());
}

ResumablePart::~ResumablePart() {
    if (!m_file.isOpen() || m_committed)
        return;
    if (m_note && m_note->heldBytes(size()) > 0) {
        m_file.close();
        return;
    }
    discard();
}

// Removed while still marked, so that no other transfer takes it up
// meanwhile.
void ResumablePart::discard() {
    m_note.reset();
    m_folder.remove(noteName());
    m_folder.remove(m_name);
    m_file.close();
    PartsFolder::removeIfEmpty(QFileInfo(m_target).absolutePath());
}

void ResumablePart::commit() {
    if (m_file.error() != QFileDevice::NoError)
        throw Error(fileWriteFailure(m_target, m_file));
    verify();
    // Renamed while still marked, so that no sweep takes it for stale in
    // between.
    if (m_folder.moveOut(m_name, m_target) != 0)
        throw Error(fileReplaceFailure(m_target));
    m_committed = true;
    m_folder.remove(noteName());
    m_file.close();
    PartsFolder::removeIfEmpty(QFileInfo(m_target).absolutePath());
}

bool ResumablePart::restart(const std::optional<PartNote>& note) {
    // The earlier note goes first and the new one comes last, so that at no
    // moment does a note describe bytes of another file.
    if (!forget() || !m_file.resize(0) || !m_file.seek(0))
        return false;
    if (note)
        writeNote(*note);
    return true;
}

bool ResumablePart::forget() {
    m_note.reset();
    return m_folder.remove(noteName());
}

void ResumablePart::record(const PartNote& note) {
    // The bytes reach the disk before the note that claims them.
    if (::fdatasync(m_file.handle()) == 0)
        writeNote(note);
}

// Only a note that reads back as written is kept.
bool ResumablePart::writeNote(const PartNote& note) {
    const QByteArray text = note.text();
    if (PartNote::parse(text) != note || !note.describes(size()) ||
        !m_folder.replace(noteName(), text))
        return false;
    m_note = note;
    return true;
}

} // namespace core
