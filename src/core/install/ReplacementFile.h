#pragma once

#include <QDateTime>
#include <QFileDevice>
#include <QString>
#include <QTemporaryFile>

namespace core {

// Writes a file as a new file beside the target and renames it over the
// target on commit, so that a program running from the old file keeps its
// image and nobody ever sees half a file. An uncommitted new file is removed.
class ReplacementFile {
public:
    // Throws Error when the new file cannot be created.
    explicit ReplacementFile(const QString& target);

    // Throws Error with the file system's text.
    void write(const char* data, qint64 size);
    void seek(qint64 position);

    // The permissions of a new target; a replaced one keeps its own.
    void setNewFilePermissions(QFileDevice::Permissions permissions);

    // Renames the new file over the target, with the given last-write time
    // when it is valid. Throws Error with the file system's text.
    void commit(const QDateTime& lastModified = QDateTime());

private:
    [[noreturn]] void fail(const QString& what) const;

    QString m_target;
    QTemporaryFile m_file;
    QFileDevice::Permissions m_newFilePermissions;
};

// Creates (or replaces) the symbolic link path pointing at target. Throws
// Error with the file system's text.
void replaceWithSymlink(const QString& path, const QString& target);

} // namespace core
