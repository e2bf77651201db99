/*
 * Scans the plain files of one folder and sorts each one by name into one of three kinds of
 * leftover, handling each kind in its own way. The two hidden-name patterns are built from the
 * tags kNewFileTag and kSetAsideTag, and the part pattern wants eight lowercase hex digits before
 * ".part".
 */
#include "core/install/LeftoverTemporaries.h"

#include "core/archive/ReplacementFile.h"
#include "platform/FileInUse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <cstdio>
#include <sys/stat.h>

namespace core {
namespace {

// The pattern is a dot, the target name (captured), a dot, the escaped tag, a dash and six letters
// or digits. The capture is the name that a set-aside file is put back under.
QRegularExpression hiddenName(const char* tag) {
    return QRegularExpression(QStringLiteral("^\\.(.+)\\.%1-[A-Za-z0-9]{6}$")
                                  .arg(QRegularExpression::escape(QLatin1String(tag))));
}

bool isPlainFile(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

QStringList clearLeftoverTemporaries(const QString& folder) {
    static const QRegularExpression newFile = hiddenName(kNewFileTag);
    static const QRegularExpression setAside = hiddenName(kSetAsideTag);
    static const QRegularExpression part(QStringLiteral("^.+\\.[0-9a-f]{8}\\.part$"));
    const QDir dir(folder);
    QStringList cleared;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        // lstat does not follow links, so a symbolic link that carries one of these names is left
        // alone.
        if (!isPlainFile(path))
            continue;
        if (newFile.match(name).hasMatch()) {
            if (QFile::remove(path))
                cleared << name;
        } else if (const auto aside = setAside.match(name); aside.hasMatch()) {
            // A name shortened to fit no longer names its target.
            if (QFile::encodeName(name).size() >= NAME_MAX)
                continue;
            const QString target = dir.filePath(aside.captured(1));
            const bool putBack = !QFileInfo::exists(target) &&
                                 std::rename(QFile::encodeName(path).constData(),
                                             QFile::encodeName(target).constData()) == 0;
            // A name is listed only when its rename or removal succeeded, so a failure leaves the
            // file for a later run.
            if (putBack || QFile::remove(path))
                cleared << name;
        } else if (part.match(name).hasMatch() && platform::removeUnlessInUse(path)) {
            cleared << name;
        }
    }
    return cleared;
}

} // namespace core
