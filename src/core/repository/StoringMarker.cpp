/*
 * Makes, finds and removes the file that marks a storing under way beside the repository. make()
 * writes the system's start and the forced-writes flag into a new locked file and puts the folder
 * on the disk before returning; left() locks each abandoned mark in the folder and reads both
 * values back. cutByRestart() compares the recorded start with the current one, and remove()
 * deletes the file and syncs the folder.
 */
#include "core/repository/StoringMarker.h"

#include "platform/Durability.h"
#include "platform/LockedFile.h"

#include <QDir>
#include <QRandomGenerator>

namespace core {
namespace {

// Each attempt draws a fresh random name. A name that cannot be created new is skipped; after ten
// such failures make() returns nullptr.
constexpr int kAttempts = 10;
// More than a mark ever holds.
constexpr qint64 kLongestMark = 512;

// "START\r\nS\r\n": the start of the system, then whether the forced writes
// were on.
QByteArray content(const QString& start, bool forcedWritesWereOn) {
    // The flag is stored as "S" or "N"; left() counts only "S" as on.
    return start.toLatin1() + (forcedWritesWereOn ? "\r\nS\r\n" : "\r\nN\r\n");
}

QString randomTag() {
    // A 64-bit random number written in base 36, at most 13 characters.
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

StoringMarker::StoringMarker(std::unique_ptr<platform::LockedFile> file, QString folder,
                             QString start, bool forcedWritesWereOn)
    : m_file(std::move(file))
    , m_folder(std::move(folder))
    , m_start(std::move(start))
    , m_forcedWritesWereOn(forcedWritesWereOn) {}

StoringMarker::~StoringMarker() = default;

std::unique_ptr<StoringMarker> StoringMarker::make(const QString& folder, bool forcedWritesWereOn) {
    const QString start = platform::systemStartIdentity();
    if (start.isEmpty())
        return nullptr;
    const QString prefix = QDir(folder).filePath(QLatin1String(kNamePrefix));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto file = platform::LockedFile::createNew(prefix + randomTag());
        if (!file)
            continue;
        // A failed write or sync removes the file rather than leaving a partial mark, and gives up
        // instead of trying another name.
        if (!file->append(content(start, forcedWritesWereOn)) || !platform::syncToDisk(folder)) {
            file->remove();
            return nullptr;
        }
        return std::unique_ptr<StoringMarker>(
            new StoringMarker(std::move(file), folder, start, forcedWritesWereOn));
    }
    return nullptr;
}

std::vector<std::unique_ptr<StoringMarker>> StoringMarker::left(const QString& folder) {
    std::vector<std::unique_ptr<StoringMarker>> marks;
    const QDir directory(folder);
    const QStringList names =
        directory.entryList({QLatin1String(kNamePrefix) + QLatin1Char('*')},
                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        // A mark that another process holds, or that cannot be opened, fails to lock and is
        // skipped.
        auto file = platform::LockedFile::tryLock(directory.filePath(name), false);
        if (!file)
            continue;
        const QStringList lines =
            QString::fromLatin1(file->readStart(kLongestMark)).split(QStringLiteral("\r\n"));
        // Missing lines read as empty: no start (never cut by a restart) and forced writes off.
        const QString start = lines.value(0).trimmed();
        const bool wereOn = lines.value(1).trimmed() == QLatin1String("S");
        marks.push_back(std::unique_ptr<StoringMarker>(
            new StoringMarker(std::move(file), folder, start, wereOn)));
    }
    return marks;
}

bool StoringMarker::cutByRestart() const {
    return !m_start.isEmpty() && m_start != platform::systemStartIdentity();
}

void StoringMarker::remove() {
    if (!m_file)
        return;
    m_file->remove();
    m_file.reset();
    // The folder is synced so the removed name is gone from the disk; with m_file reset, a second
    // remove() does nothing.
    platform::syncToDisk(m_folder);
}

} // namespace core
