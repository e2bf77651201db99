#include "core/archive/ReplacementSet.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

const QString kReplaceAction = QStringLiteral("substituir o arquivo");

QByteArray nativeName(const QString& path) {
    return QFile::encodeName(path);
}

// One target on its way to being replaced: where its old file was put aside
// (empty when there was none) and whether the new file is in.
struct Swap {
    QString target;
    QString aside;
    bool renamedIn = false;
};

// Puts an existing target aside under a hidden name, returned; an empty name
// when there is no target.
QString moveAside(const QString& target) {
    struct stat status {};
    if (::lstat(nativeName(target).constData(), &status) != 0) {
        if (errno == ENOENT)
            return QString();
        throw Error(fileSystemFailure(kReplaceAction, target, errno));
    }
    // A member's folder can take the name of an earlier member's file.
    if (S_ISDIR(status.st_mode))
        throw Error(fileSystemFailure(kReplaceAction, target, EISDIR));
    const QString aside = reserveNameBeside(target);
    if (::rename(nativeName(target).constData(), nativeName(aside).constData()) != 0) {
        const int error = errno;
        ::unlink(nativeName(aside).constData());
        throw Error(fileSystemFailure(kReplaceAction, target, error));
    }
    return aside;
}

// Puts back what was replaced, the last first, and tells what could not be.
QString putBack(const QList<Swap>& swaps) {
    QString failures;
    for (auto swap = swaps.crbegin(); swap != swaps.crend(); ++swap) {
        const QByteArray target = nativeName(swap->target);
        if (!swap->aside.isEmpty()) {
            if (::rename(nativeName(swap->aside).constData(), target.constData()) != 0)
                failures += QStringLiteral("\rNão foi possível restaurar o arquivo %1, guardado "
                                           "como %2")
                                .arg(swap->target, swap->aside);
        } else if (swap->renamedIn && ::unlink(target.constData()) != 0 && errno != ENOENT) {
            failures +=
                QStringLiteral("\rNão foi possível remover o arquivo novo %1").arg(swap->target);
        }
    }
    return failures;
}

} // namespace

ReplacementSet::~ReplacementSet() {
    m_files.clear();
    for (auto folder = m_createdFolders.crbegin(); folder != m_createdFolders.crend(); ++folder)
        ::rmdir(nativeName(*folder).constData());
}

void ReplacementSet::makeFolder(const QString& folder) {
    const QString action = QStringLiteral("criar a pasta");
    QStringList missing;
    QString existing = folder;
    struct stat status {};
    for (; ::stat(nativeName(existing).constData(), &status) != 0;
         existing = QFileInfo(existing).path())
        missing.prepend(existing);
    if (!S_ISDIR(status.st_mode))
        throw Error(fileSystemFailure(action, existing, EEXIST));
    for (const QString& at : missing) {
        if (::mkdir(nativeName(at).constData(), 0777) != 0)
            throw Error(fileSystemFailure(action, at, errno));
        m_createdFolders.append(at);
    }
}

ReplacementFile& ReplacementSet::newFile(const QString& target) {
    m_files.push_back(std::make_unique<ReplacementFile>(target));
    return *m_files.back();
}

void ReplacementSet::commit() {
    QList<Swap> swaps;
    for (const auto& file : m_files) {
        try {
            swaps.append({file->target(), moveAside(file->target())});
            file->renameIn();
            swaps.last().renamedIn = true;
        } catch (const Error& error) {
            throw Error(error.message() + putBack(swaps));
        }
    }
    m_files.clear();
    m_createdFolders.clear();
    for (const Swap& swap : swaps) {
        if (!swap.aside.isEmpty())
            ::unlink(nativeName(swap.aside).constData());
    }
}

} // namespace core
