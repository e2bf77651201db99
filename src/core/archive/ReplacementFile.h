#pragma once

#include <QDateTime>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace core {

// A new file written under a hidden name beside its target, to be renamed
// over the target once complete, so that a program running from the old file
// keeps its image and nobody ever sees half a file. Until then the target is
// untouched; a new file that is not renamed in is removed with this object.
class ReplacementFile {
public:
    // Throws Error when the target is a folder or the new file cannot be
    // created.
    explicit ReplacementFile(const QString& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Throws Error saying why, a full disk plainly.
    void write(const char* data, qint64 size);
    void seek(qint64 position);

    // The permissions of a new target; a replaced one keeps its own.
    void setNewFilePermissions(QFileDevice::Permissions permissions);

    // Completes the new file, with the given last-write time when it is
    // valid. Throws Error.
    void finish(const QDateTime& lastModified = QDateTime());
    // Renames the finished new file over the target. Throws Error.
    void renameIn();
    // finish() and renameIn().
    void commit(const QDateTime& lastModified = QDateTime());

    const QString& target() const { return m_target; }
    // Where the new file is written until it is renamed in.
    const QString& newPath() const { return m_newPath; }

private:
    [[noreturn]] void fail(const QString& action, int error) const;

    QString m_target;
    QString m_newPath;
    int m_descriptor = -1;
    qint64 m_position = 0;
    bool m_renamed = false;
    std::optional<int> m_replacedMode;
    int m_newMode = 0644;
};

// The marks of the hidden names beside a target: a new file while it is
// written, and the old file set aside while the new ones go in.
inline constexpr const char* kNewFileTag = "atualizador-novo";
inline constexpr const char* kSetAsideTag = "atualizador-antigo";

// A free hidden name beside path, for its old file, held by an empty file:
// renaming onto it replaces only that file. Throws Error.
QString reserveNameBeside(const QString& path);

} // namespace core
