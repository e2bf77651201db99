/*
 * Replaces a published folder as a whole by building the new one beside it and swapping it in with
 * renames. The constructor takes a lock that is held for the object's lifetime and rejects a
 * destination that is a link or a file. It then repairs what a killed run left and creates the
 * staging folder. The caller writes into staging and then calls commit. The destructor deletes
 * staging unless commit succeeded, and closes the lock.
 */
#include "core/publishing/PublicationFolder.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::publishing {

namespace {

// These suffixes form the sibling names. A destination of /dados/pub gives
// /dados/.pub.nova-XXXXXX, /dados/.pub.antiga and /dados/.pub.trava.
const QString kStagingSuffix = QStringLiteral(".nova-");
const QString kAsideSuffix = QStringLiteral(".antiga");
const QString kLockSuffix = QStringLiteral(".trava");

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// What stands at path, links not followed: 0 when nothing does.
mode_t typeAt(const QString& path) {
    struct stat status {};
    // lstat describes a link itself, so a link at path reads as S_IFLNK rather than as its target.
    // Any error other than a missing entry is thrown.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return 0;
        throw Error(fileSystemFailure(QStringLiteral("examinar a pasta"), path, errno));
    }
    return status.st_mode & S_IFMT;
}

// Removes a folder and what it holds, never following a link out of it.
void removeTree(const QString& path) {
    std::error_code error;
    std::filesystem::remove_all(fsPath(path), error);
    if (error)
        throw Error(fileSystemFailure(QStringLiteral("apagar a pasta"), path, error.value()));
}

void renameFolder(const QString& from, const QString& to) {
    // Every sibling lives in the destination's own parent folder, so each rename stays on one file
    // system and happens in a single step.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(QStringLiteral("Não foi possível renomear a pasta %1 para %2: %3.")
                        .arg(shown(from), shown(to), systemErrorReason(errno)));
}

} // namespace

PublicationFolder::PublicationFolder(const QString& destination)
    : m_destination(QDir::cleanPath(QFileInfo(destination).absoluteFilePath())) {
    const QString parent = QFileInfo(m_destination).path();
    requireFolder(QStringLiteral("publicar na pasta"), parent);
    const QString lockPath = sibling(kLockSuffix);
    // The lock file is opened without O_EXCL, so it persists and is reused between runs; only the
    // flock on it decides which run proceeds.
    m_lock = ::open(QFile::encodeName(lockPath).constData(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_lock < 0)
        throw Error(fileSystemFailure(QStringLiteral("criar o arquivo"), lockPath, errno));
    // LOCK_NB makes a second run fail at once instead of waiting. The lock lasts until the
    // destructor closes the descriptor.
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        throw Error(
            QStringLiteral("Outra publicação em %1 está em andamento.").arg(shown(m_destination)));
    }
    try {
        const mode_t type = typeAt(m_destination);
        if (type != 0 && type != S_IFDIR)
            throw Error(QStringLiteral("%1 não é uma pasta (é um link ou um arquivo): nada foi "
                                       "publicado.")
                            .arg(shown(m_destination)));
        // Cleaning runs before this run's staging folder exists, so the leftover pattern cannot
        // match the folder created just below.
        recoverAndClean();
        QByteArray name = QFile::encodeName(sibling(kStagingSuffix)) + "XXXXXX";
        if (::mkdtemp(name.data()) == nullptr)
            throw Error(
                fileSystemFailure(QStringLiteral("criar a pasta"), sibling(kStagingSuffix), errno));
        m_staging = QFile::decodeName(name);
        // Served to every client, as the folder it replaces.
        ::chmod(name.constData(), 0755);
    } catch (...) {
        ::close(m_lock);
        throw;
    }
}

PublicationFolder::~PublicationFolder() {
    if (!m_committed && !m_staging.isEmpty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fsPath(m_staging), ignored);
    }
    ::close(m_lock);
}

QString PublicationFolder::sibling(const QString& suffix) const {
    const QFileInfo info(m_destination);
    return info.path() + u'/' + u'.' + info.fileName() + suffix;
}

bool PublicationFolder::hasCurrent() const {
    return typeAt(m_destination) == S_IFDIR;
}

// A run killed between its two renames left the old publication aside: it
// goes back first. Then every new folder a killed run began is removed.
void PublicationFolder::recoverAndClean() {
    const QString aside = sibling(kAsideSuffix);
    const mode_t asideType = typeAt(aside);
    // The aside folder is put back only when no publication stands at the destination. Next to a
    // current one, it is left over from a completed swap and is removed, as is anything at that
    // name that is not a folder.
    if (asideType == S_IFDIR && !hasCurrent())
        renameFolder(aside, m_destination);
    else if (asideType != 0)
        removeTree(aside);

    const QFileInfo info(m_destination);
    const QString prefix = u'.' + info.fileName() + kStagingSuffix;
    const QStringList leftovers =
        QDir(info.path())
            .entryList({prefix + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& leftover : leftovers)
        removeTree(info.path() + u'/' + leftover);
}

void PublicationFolder::commit() {
    const QString aside = sibling(kAsideSuffix);
    // hasCurrent is false for a missing destination, so a first publication takes a single rename.
    const bool replacing = hasCurrent();
    if (replacing)
        renameFolder(m_destination, aside);
    try {
        renameFolder(m_staging, m_destination);
    } catch (...) {
        // If the second rename fails, the old folder is renamed back, so the destination keeps the
        // old publication.
        if (replacing)
            ::rename(QFile::encodeName(aside).constData(),
                     QFile::encodeName(m_destination).constData());
        throw;
    }
    // Set before the old folder is removed, so the destructor never tries to delete m_staging, a
    // name that no longer exists after the rename.
    m_committed = true;
    // The publication is in place: an old one that will not go now is
    // removed by the next run.
    if (replacing) {
        std::error_code ignored;
        std::filesystem::remove_all(fsPath(aside), ignored);
    }
}

} // namespace core::publishing
