#include "platform/Descriptor_linux.h"
#include "platform/SmallFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

SmallFileRead failed(int error) {
    if (error == ENOENT)
        return {SmallFileRead::Status::Missing, {}, 0};
    return {SmallFileRead::Status::Failed, {}, error};
}

} // namespace

SmallFileRead readSmallFile(const QString& path, qint64 maxSize) {
    // Without O_NONBLOCK, opening a pipe nobody writes to waits forever.
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return failed(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return failed(errno);
    if (!S_ISREG(status.st_mode))
        return {SmallFileRead::Status::NotRegularFile, {}, {}};
    if (status.st_size > maxSize)
        return {SmallFileRead::Status::TooLarge, {}, {}};

    // The file may grow while it is read: never read past the limit.
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failed(errno);
        if (count == 0)
            break;
        content.append(buffer, count);
        if (content.size() > maxSize)
            return {SmallFileRead::Status::TooLarge, {}, {}};
    }
    return {SmallFileRead::Status::Read, content, {}};
}

namespace {

SmallFileWrite writeFailed(int error) {
    return {SmallFileWrite::Status::Failed, error};
}

// A temporary beside the target, created exclusively and never through a
// link: nobody else's file is ever opened for writing. Its hidden name,
// ".NAME.atualizador-novo-XXXXXX", tells a run that finds it left by a killed
// one that it may go.
int createTemporary(const QByteArray& target, QByteArray& name, mode_t mode) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const qsizetype slash = target.lastIndexOf('/');
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray tag(6, Qt::Uninitialized);
        for (char& letter : tag)
            letter = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        name = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".atualizador-novo-" + tag;
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

SmallFileWrite replaceSmallFile(const QString& path, const QByteArray& content,
                                unsigned newFileMode) {
    const QByteArray target = QFile::encodeName(path);
    struct stat existing {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return writeFailed(errno);
    if (exists && !S_ISREG(existing.st_mode))
        return {SmallFileWrite::Status::NotRegularFile, 0};

    // A new file's mode comes from the system, less the umask.
    QByteArray temporary;
    const Descriptor file(createTemporary(target, temporary, exists ? 0600 : newFileMode));
    if (file.get() < 0)
        return writeFailed(errno);
    const auto abandon = [&temporary](int error) {
        ::unlink(temporary.constData());
        return writeFailed(error);
    };
    if (exists) {
        if (::geteuid() == 0 && ::fchown(file.get(), existing.st_uid, existing.st_gid) != 0)
            return abandon(errno);
        if (::fchmod(file.get(), existing.st_mode & 07777) != 0)
            return abandon(errno);
    }
    if (!writeWhole(file.get(), content) || ::fsync(file.get()) != 0)
        return abandon(errno);
    // rename() replaces whatever name stands at the target, a link
    // included, without following it.
    if (::rename(temporary.constData(), target.constData()) != 0)
        return abandon(errno);
    const Descriptor folder(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return {};
}

} // namespace platform
