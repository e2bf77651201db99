#include "core/repository/StoringSession.h"

#include "core/repository/StoringMarker.h"
#include "core/repository/Tdm.h"
#include "core/support/Error.h"
#include "platform/Durability.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace core {
namespace {

// The repository's file on this machine; empty for one on a server, or when
// VELT.INI cannot say where it lives (the open says why).
QString localFile(const Tdm& repository) {
    try {
        return repository.localDatabaseFile();
    } catch (const Error&) {
        return {};
    }
}

QString folderOf(const QString& file) {
    return QFileInfo(file).absolutePath();
}

} // namespace

StoringSession::StoringSession(Tdm& repository)
    : m_repository(repository)
    , m_database(localFile(repository)) {
    if (m_database.isEmpty() || !repository.isOpen())
        return;
    bool forced = true;
    try {
        forced = repository.forcedWrites();
    } catch (const DatabaseError&) {
        return;
    }
    m_marker = StoringMarker::make(folderOf(m_database), forced);
    if (!m_marker || !forced)
        return;
    // Forced writes that cannot be switched off leave nothing to mark.
    if (!repository.setForcedWrites(false)) {
        m_marker->remove();
        m_marker.reset();
        return;
    }
    // The connection takes the repository's mode as it opens.
    repository.close();
    try {
        repository.open();
    } catch (const std::exception&) {
        // Storing says that the repository is closed.
    }
}

StoringSession::~StoringSession() {
    finish();
}

// A mark whose file could not be put on the disk, or whose forced writes
// could not be switched on again, stays for the next storing to finish. The
// connection, opened without forced writes, opens again with the
// repository's mode.
void StoringSession::finish() {
    if (!m_marker)
        return;
    const std::unique_ptr<StoringMarker> marker = std::move(m_marker);
    m_repository.close();
    if ((!marker->forcedWritesWereOn() || m_repository.setForcedWrites(true)) &&
        platform::syncToDisk(m_database))
        marker->remove();
    try {
        m_repository.open();
    } catch (const std::exception&) {
        // The next open says why.
    }
}

// Runs that would create the repository take turns on its lock file; so do
// those that deal with what earlier storings left, so that a repository is
// set aside once, never the one another run has just made.
std::optional<QString> StoringSession::recoverInterrupted(Tdm& repository) {
    const QString database = localFile(repository);
    if (database.isEmpty() || !QFileInfo(folderOf(database)).isDir())
        return std::nullopt;
    const QString folder = folderOf(database);
    const auto turn = platform::FolderLock::acquire(
        QDir(folder).filePath(QLatin1String(Tdm::kCreationLockFile)), std::chrono::minutes(2));
    if (!turn)
        return std::nullopt;
    const auto marks = StoringMarker::left(folder);
    if (marks.empty())
        return std::nullopt;
    // A connection opened before may have no forced writes.
    repository.close();

    const auto cut = [](const auto& mark) {
        return mark->cutByRestart();
    };
    if (std::any_of(marks.begin(), marks.end(), cut)) {
        const QString aside = database + QLatin1String(kSetAsideSuffix);
        const int renamed = std::rename(QFile::encodeName(database).constData(),
                                        QFile::encodeName(aside).constData());
        const int error = errno;
        if (renamed != 0 && error != ENOENT)
            return QStringLiteral("O computador foi reiniciado enquanto o repositório %1 guardava "
                                  "arquivos, e ele pode ter ficado danificado, mas não pôde ser "
                                  "renomeado para %2: %3.")
                .arg(QDir::toNativeSeparators(database), QDir::toNativeSeparators(aside),
                     QString::fromLocal8Bit(std::strerror(error)));
        for (const auto& mark : marks)
            mark->remove();
        return QStringLiteral("O computador foi reiniciado enquanto o repositório %1 guardava "
                              "arquivos, e ele pode ter ficado danificado: foi renomeado para %2, "
                              "e o repositório é feito de novo com os arquivos instalados.")
            .arg(QDir::toNativeSeparators(database), QDir::toNativeSeparators(aside));
    }

    const auto wereOn = [](const auto& mark) {
        return mark->forcedWritesWereOn();
    };
    if (std::any_of(marks.begin(), marks.end(), wereOn) && !repository.setForcedWrites(true))
        return std::nullopt;
    if (platform::syncToDisk(database)) {
        for (const auto& mark : marks)
            mark->remove();
    }
    return std::nullopt;
}

bool StoringSession::cutByRestart(Tdm& repository) {
    const QString database = localFile(repository);
    if (database.isEmpty())
        return false;
    const auto marks = StoringMarker::left(folderOf(database));
    return std::any_of(marks.begin(), marks.end(),
                       [](const auto& mark) { return mark->cutByRestart(); });
}

} // namespace core
