/*
 * Writes files by creating a hidden temporary beside the target and renaming it over the target,
 * and makes symbolic links the same way. ReplacementFile collects writes in a QTemporaryFile, then
 * commit sets permissions and time and renames. replaceWithSymlink builds the link under a random
 * hidden name first.
 */
#include "core/install/ReplacementFile.h"

#include "core/support/Error.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

namespace core {
namespace {

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A hidden name beside path that no file has yet.
QString besideTemplate(const QString& path) {
    const QFileInfo info(path);
    // E.g. "/d/app" gives "/d/.app.XXXXXX", and QTemporaryFile fills the X's with a unique suffix.
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX");
}

void renameOver(const QString& from, const QString& to) {
    std::error_code error;
    // Both names are in the same folder, so the rename replaces an existing target in one step.
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error)
        throw Error(QStringLiteral("Não foi possível substituir o arquivo %1: %2")
                        .arg(to, QString::fromLocal8Bit(error.message())));
}

} // namespace

ReplacementFile::ReplacementFile(const QString& target)
    : m_target(target)
    , m_file(besideTemplate(target))
    , m_newFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ReadGroup | QFileDevice::ReadOther) {
    if (!m_file.open())
        fail(QStringLiteral("Não foi possível criar o arquivo %1: %2"));
}

void ReplacementFile::write(const char* data, qint64 size) {
    if (m_file.write(data, size) != size)
        fail(QStringLiteral("Não foi possível gravar o arquivo %1: %2"));
}

void ReplacementFile::seek(qint64 position) {
    if (!m_file.seek(position))
        fail(QStringLiteral("Não foi possível gravar o arquivo %1: %2"));
}

void ReplacementFile::setNewFilePermissions(QFileDevice::Permissions permissions) {
    m_newFilePermissions = permissions;
}

void ReplacementFile::commit(const QDateTime& lastModified) {
    const QFileInfo existing(m_target);
    const auto permissions = existing.isFile() ? existing.permissions() : m_newFilePermissions;
    // The time is set after the last byte has left the buffer, or the write
    // would move it again.
    if (!m_file.flush() || !m_file.setPermissions(permissions) ||
        (lastModified.isValid() &&
         !m_file.setFileTime(lastModified, QFileDevice::FileModificationTime)))
        fail(QStringLiteral("Não foi possível gravar o arquivo %1: %2"));
    m_file.close();
    renameOver(m_file.fileName(), m_target);
    // Auto-removal is turned off only after a successful rename. If renameOver throws, the
    // temporary is still removed when the object is destroyed.
    m_file.setAutoRemove(false);
}

void ReplacementFile::fail(const QString& what) const {
    throw Error(what.arg(m_target, m_file.errorString()));
}

void replaceWithSymlink(const QString& path, const QString& target) {
    const QString temporary = besideTemplate(path).replace(
        QStringLiteral("XXXXXX"), QString::number(QRandomGenerator::global()->generate(), 36));
    std::error_code error;
    std::filesystem::create_symlink(nativePath(target), nativePath(temporary), error);
    if (error)
        throw Error(QStringLiteral("Não foi possível criar o atalho %1: %2")
                        .arg(path, QString::fromLocal8Bit(error.message())));
    try {
        renameOver(temporary, path);
    } catch (const Error&) {
        // The removal reports into error instead of throwing, so the rename's Error is the one
        // rethrown.
        std::filesystem::remove(nativePath(temporary), error);
        throw;
    }
}

} // namespace core
