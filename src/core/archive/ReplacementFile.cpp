/*
 * Builds a new file under a hidden name in its target's own folder, then renames it over the
 * target in one step. The constructor creates that file and notes the mode of a regular file it
 * will replace. write() and seek() fill the file by position, finish() sets its mode and time and
 * closes it, and renameIn() puts it in place. A file never renamed in is unlinked by the
 * destructor. Every failure throws Error built from the action, the target and errno.
 */
#include "core/archive/ReplacementFile.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

const QString kWriteAction = QStringLiteral("gravar o arquivo");
const QString kReplaceAction = QStringLiteral("substituir o arquivo");

// Creates a new empty file with a hidden name beside path, ".name.TAG-XXXXXX"
// (see LeftoverTemporaries), the name shortened so that the whole fits where
// the target's name fits.
int createBeside(const QString& path, const char* tag, QByteArray* created) {
    const QFileInfo info(path);
    QString name = info.fileName();
    const QByteArray suffix = QByteArray(".") + tag + "-XXXXXX";
    // The name is cut so that it, the dot and the suffix fit NAME_MAX. With the new-file tag the
    // suffix takes 24 bytes, so with NAME_MAX 255 at most 230 bytes of the name remain.
    while (!name.isEmpty() && QFile::encodeName(name).size() + 1 + suffix.size() > NAME_MAX)
        name.chop(1);
    *created = QFile::encodeName(info.path() + QStringLiteral("/.") + name) + suffix;
    // mkostemp replaces the XXXXXX in place, so created ends up holding the real name.
    return ::mkostemp(created->data(), O_CLOEXEC);
}

// Maps Qt's owner, group and other flags to POSIX mode bits. For example,
// ReadOwner|WriteOwner|ReadGroup|ReadOther gives 0644.
int permissionBits(QFileDevice::Permissions permissions) {
    const std::pair<QFileDevice::Permission, int> bits[] = {
        {QFileDevice::ReadOwner, 0400},  {QFileDevice::WriteOwner, 0200},
        {QFileDevice::ExeOwner, 0100},   {QFileDevice::ReadGroup, 0040},
        {QFileDevice::WriteGroup, 0020}, {QFileDevice::ExeGroup, 0010},
        {QFileDevice::ReadOther, 0004},  {QFileDevice::WriteOther, 0002},
        {QFileDevice::ExeOther, 0001}};
    int mode = 0;
    for (const auto& [permission, bit] : bits) {
        if (permissions & permission)
            mode |= bit;
    }
    return mode;
}

} // namespace

ReplacementFile::ReplacementFile(const QString& target)
    : m_target(target) {
    const QByteArray name = QFile::encodeName(target);
    struct stat status {};
    // lstat does not follow links, so only a real folder at the target is refused here.
    if (::lstat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode))
        fail(kReplaceAction, EISDIR);
    // stat follows links, so a regular file reached through one also lends its mode bits.
    if (::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode))
        m_replacedMode = int(status.st_mode & 0777);
    QByteArray created;
    m_descriptor = createBeside(target, kNewFileTag, &created);
    if (m_descriptor < 0)
        fail(QStringLiteral("criar o arquivo"), errno);
    m_newPath = QFile::decodeName(created);
}

ReplacementFile::~ReplacementFile() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // The new file is removed whenever renameIn() did not succeed, even after finish() closed it.
    if (!m_renamed)
        ::unlink(QFile::encodeName(m_newPath).constData());
}

void ReplacementFile::write(const char* data, qint64 size) {
    while (size > 0) {
        // pwrite at m_position means seek() only moves this counter. A short write loops on the
        // rest, and EINTR retries the same chunk.
        const ssize_t count = ::pwrite(m_descriptor, data, size_t(size), m_position);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail(kWriteAction, errno);
        data += count;
        size -= count;
        m_position += count;
    }
}

void ReplacementFile::seek(qint64 position) {
    m_position = position;
}

void ReplacementFile::setNewFilePermissions(QFileDevice::Permissions permissions) {
    m_newMode = permissionBits(permissions);
}

void ReplacementFile::finish(const QDateTime& lastModified) {
    // A replaced file's mode wins over setNewFilePermissions(), which defaults to 0644.
    if (::fchmod(m_descriptor, mode_t(m_replacedMode.value_or(m_newMode))) != 0)
        fail(kWriteAction, errno);
    if (lastModified.isValid()) {
        const qint64 msecs = lastModified.toMSecsSinceEpoch();
        // This rounds toward minus infinity. For example, -1500 ms gives seconds -2 and 500000000
        // ns, where plain division would give -1.
        const qint64 seconds = msecs / 1000 - (msecs % 1000 < 0 ? 1 : 0);
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {time_t(seconds), long(msecs - seconds * 1000) * 1000000}};
        if (::futimens(m_descriptor, times) != 0)
            fail(kWriteAction, errno);
    }
    // Some file systems report a write that did not land only on close.
    const int descriptor = m_descriptor;
    // The descriptor is cleared before close so the destructor never closes it again, even when
    // close fails.
    m_descriptor = -1;
    if (::close(descriptor) != 0)
        fail(kWriteAction, errno);
}

void ReplacementFile::renameIn() {
    if (::rename(QFile::encodeName(m_newPath).constData(),
                 QFile::encodeName(m_target).constData()) != 0)
        fail(kReplaceAction, errno);
    // This is set only after a successful rename, so a failed one still leaves the new file to the
    // destructor.
    m_renamed = true;
}

void ReplacementFile::commit(const QDateTime& lastModified) {
    finish(lastModified);
    renameIn();
}

void ReplacementFile::fail(const QString& action, int error) const {
    throw Error(fileSystemFailure(action, m_target, error));
}

QString reserveNameBeside(const QString& path) {
    QByteArray reserved;
    const int descriptor = createBeside(path, kSetAsideTag, &reserved);
    if (descriptor < 0)
        throw Error(fileSystemFailure(kReplaceAction, path, errno));
    ::close(descriptor);
    return QFile::decodeName(reserved);
}

} // namespace core
