/*
 * Path helpers for names from outside: finding a file whatever its letter case, and checking that
 * a name stays inside its folder.
 */
#include "core/support/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace core {

QString pathIgnoringCase(const QString& folder, const QString& name) {
    const QString exact = folder + name;
    // An empty folder returns at once, since QDir of an empty path would list the current
    // directory.
    if (QFileInfo::exists(exact) || folder.isEmpty())
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return exact;
}

bool isPlainFileName(const QString& name) {
    // Paths are trimmed as a whole before use, so ".. " would become "..".
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String(".") && trimmed != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace core
