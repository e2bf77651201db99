/*
 * Appends the native separator to folders, and answers an environment's questions from the values
 * set on it, asking the base environment for anything unset. For the program file, a set file path
 * wins over a set folder, which wins over the base.
 */
#include "platform/Environment.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString withTrailingSeparator(const QString& folder) {
    const QChar separator = QDir::separator();
    return folder.endsWith(separator) ? folder : folder + separator;
}

void OverriddenEnvironment::setProgramFolder(const QString& folder) {
    // A relative or untidy folder becomes absolute and cleaned, with one trailing separator: from
    // /opt, "a/../b" becomes "/opt/b/".
    m_programFolder = withTrailingSeparator(QDir::cleanPath(QDir(folder).absolutePath()));
}

void OverriddenEnvironment::setVariable(const QString& name, const QString& value) {
    m_variables.insert(name, value);
}

QString OverriddenEnvironment::variable(const QString& name) const {
    const auto found = m_variables.constFind(name);
    return found != m_variables.cend() ? *found : m_base.variable(name);
}

QString OverriddenEnvironment::programFilePath() const {
    if (!m_programFilePath.isEmpty())
        return m_programFilePath;
    // Only the folder was set, so the base program's file name is placed in it: folder "/opt/x/"
    // and base "/usr/bin/download" give "/opt/x/download".
    if (!m_programFolder.isEmpty())
        return m_programFolder + QFileInfo(m_base.programFilePath()).fileName();
    return m_base.programFilePath();
}

QString OverriddenEnvironment::runningProgramFile() const {
    return m_programFilePath.isEmpty() ? m_base.runningProgramFile() : m_programFilePath;
}

QString OverriddenEnvironment::programFolder() const {
    if (!m_programFolder.isEmpty())
        return m_programFolder;
    if (!m_programFilePath.isEmpty())
        return withTrailingSeparator(QFileInfo(m_programFilePath).absolutePath());
    return m_base.programFolder();
}

} // namespace platform
