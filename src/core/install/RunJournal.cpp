/*
 * Implements the journal's cycle: the constructor locks the journal file in the executables folder
 * or throws, then clears leftover temporaries; moveAside writes each module name to the journal
 * before renaming the file to name + "_old" and remembers it in m_moved; restoreAll puts those
 * copies back; finish removes the journal and drops the lock. recoverInterruptedRun locks a
 * journal no live run holds, restores each named copy, clears temporaries and removes the journal.
 */
#include "core/install/RunJournal.h"

#include "core/install/LeftoverTemporaries.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "platform/AnsiCodePage.h"
#include "platform/LockedFile.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace core {
namespace {

const QString kOld = QStringLiteral("_old");

// Decodes the journal in the ANSI code page and keeps each trimmed line that isPlainFileName
// accepts; trimming drops the "\r" of the "\r\n" endings moveAside writes, and blank lines are
// skipped.
QStringList journalEntries(platform::LockedFile& journal) {
    const QString text = platform::fromAnsi(journal.readAll());
    QStringList entries;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Only names of files inside the folder: the journal is a file on disk.
        const QString name = line.trimmed();
        if (isPlainFileName(name))
            entries.append(name);
    }
    return entries;
}

} // namespace

bool restoreOldCopy(const QString& folder, const QString& moduleName) {
    const QString old = folder + moduleName + kOld;
    if (!QFileInfo::exists(old))
        return false;
    // rename() replaces a new file in one step, so the module is never missing.
    return std::rename(QFile::encodeName(old).constData(),
                       QFile::encodeName(folder + moduleName).constData()) == 0;
}

RunJournal::RunJournal(const QString& executablesFolder)
    : m_folder(executablesFolder)
    , m_journal(platform::LockedFile::tryLock(executablesFolder + QLatin1String(kFileName), true)) {
    if (!m_journal)
        throw Error(QStringLiteral("Não foi possível reservar a pasta %1 para a atualização: outra "
                                   "atualização está em andamento ou a pasta não aceita gravação.")
                        .arg(QDir::toNativeSeparators(executablesFolder)));
    // No other run works here now: what a killed one left goes.
    clearLeftoverTemporaries(executablesFolder);
}

RunJournal::~RunJournal() = default;

bool RunJournal::moveAside(const QString& moduleName) {
    const QString file = m_folder + moduleName;
    // Refuses when there is nothing to move or an "_old" copy already exists, so an earlier copy
    // is never overwritten.
    if (!QFileInfo::exists(file) || QFileInfo::exists(file + kOld))
        return false;
    // The name reaches the disk before the rename: a crash between the two leaves an entry whose
    // "_old" copy is absent, which restoreOldCopy just skips.
    if (!m_journal->append(platform::toAnsi(moduleName + QStringLiteral("\r\n"))))
        throw Error(QStringLiteral("Não foi possível gravar o diário da atualização em %1.")
                        .arg(QDir::toNativeSeparators(m_folder + QLatin1String(kFileName))));
    if (!QFile::rename(file, file + kOld))
        return false;
    m_moved.append(moduleName);
    return true;
}

void RunJournal::restoreAll() {
    // A copy that cannot be put back is passed over; the list is cleared, so a second call does
    // nothing.
    for (const QString& name : std::as_const(m_moved))
        restoreOldCopy(m_folder, name);
    m_moved.clear();
}

void RunJournal::finish() {
    m_journal->remove();
    m_journal.reset();
}

QStringList RunJournal::recoverInterruptedRun(const QString& executablesFolder) {
    // Without a lock, either no journal is there or a live run holds it, and nothing is touched.
    const auto journal =
        platform::LockedFile::tryLock(executablesFolder + QLatin1String(kFileName), false);
    if (!journal)
        return {};
    QStringList restored;
    for (const QString& name : journalEntries(*journal)) {
        if (restoreOldCopy(executablesFolder, name))
            restored.append(name);
    }
    clearLeftoverTemporaries(executablesFolder);
    journal->remove();
    return restored;
}

} // namespace core
