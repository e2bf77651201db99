#include "core/discovery/ExecutablesFolder.h"

#include "core/support/Error.h"
#include "core/support/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace core {

namespace {

// The names of a folder's sub-folders (links to folders included), from the
// entries' types as the listing gives them: thousands of files cost no look
// at each.
QSet<QString> subfolderNames(const QString& folder) {
    QSet<QString> names;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(::dirfd(listing), entry->d_name, &status, 0) == 0 &&
                       S_ISDIR(status.st_mode);
        }
        if (isFolder)
            names.insert(QFile::decodeName(name));
    }
    ::closedir(listing);
    return names;
}

} // namespace

ExecutablesFolder::ExecutablesFolder(QString path)
    : m_path(std::move(path)) {}

std::optional<QString> ExecutablesFolder::modulePath(const QString& fileName) const {
    if (!fileName.trimmed().isEmpty() && !isPlainFileName(fileName))
        throw Error(QStringLiteral("O nome do módulo \"%1\" não é um nome de arquivo sem pasta.")
                        .arg(fileName));
    const QString whole = QString(m_path + fileName).trimmed();
    const qsizetype slash = whole.lastIndexOf(QLatin1Char('/')) + 1;
    const QString folder = whole.left(slash);
    // One look at the exact name answers for nearly every module.
    struct stat status {};
    const bool exists = ::stat(QFile::encodeName(whole).constData(), &status) == 0;
    if (exists && S_ISREG(status.st_mode))
        return whole;
    if (folder.isEmpty() || exists)
        return std::nullopt;
    const QString name = whole.mid(slash);
    const QString found = nameIgnoringCase(folder, name);
    if (found == name)
        return std::nullopt;
    const QString path = folder + found;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

// The name of the folder's file that matches name, letter case aside, for a
// name not found exactly; name itself when none matches. Trimming the whole
// path only changes the folder when the folder itself has surrounding
// blanks; such a folder is looked in directly.
QString ExecutablesFolder::nameIgnoringCase(const QString& folder, const QString& name) const {
    if (folder != m_path)
        return pathIgnoringCase(folder, name).mid(folder.size());
    const std::lock_guard lock(m_namesMutex);
    if (!m_names) {
        m_names.emplace();
        const QStringList entries =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : entries) {
            const QString folded = entry.toCaseFolded();
            if (!m_names->contains(folded))
                m_names->insert(folded, entry);
        }
    }
    return m_names->value(name.toCaseFolded(), name);
}

bool ExecutablesFolder::holdsFolder(const QString& name) const {
    const std::lock_guard lock(m_namesMutex);
    if (!m_folders)
        m_folders = subfolderNames(m_path);
    return m_folders->contains(name);
}

} // namespace core
