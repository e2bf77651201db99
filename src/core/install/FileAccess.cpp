/*
 * Turns a failed POSIX call's errno into Portuguese text, and opens a file for reading only after
 * checking that it is a regular file, both by its name and by the opened descriptor.
 * fileSystemFailure handles a full disk and an over-long name on their own, then falls back to a
 * short reason chosen from the errno. openRegularFile throws its own failures in that wording.
 */
#include "core/install/FileAccess.h"

#include "core/support/Error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

const QString kOpenAction = QStringLiteral("abrir o arquivo");

// Several codes share one text: EACCES and EPERM both read as access denied, and EBUSY and ETXTBSY
// as a file in use. Any other code gets strerror's text, decoded from the local 8-bit encoding.
QString reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("acesso negado");
    case ENOENT:
        return QStringLiteral("arquivo ou pasta não encontrado");
    case ENOTDIR:
        return QStringLiteral("parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("é uma pasta");
    case EEXIST:
        return QStringLiteral("já existe um item com esse nome");
    case EROFS:
        return QStringLiteral("o disco é somente leitura");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("o arquivo está em uso");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

[[noreturn]] void refuseIrregular(const QString& path) {
    throw Error(
        QStringLiteral("Não foi possível %1 %2: não é um arquivo comum").arg(kOpenAction, path));
}

} // namespace

QString fileSystemFailure(const QString& action, const QString& path, int error) {
    // A full disk (ENOSPC) and an exhausted quota (EDQUOT) give the same text. For example,
    // "gravar o arquivo" gives "Espaço insuficiente em disco ao gravar o arquivo PATH".
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("Espaço insuficiente em disco ao %1 %2").arg(action, path);
    if (error == ENAMETOOLONG)
        return QStringLiteral("Nome de arquivo longo demais: %1").arg(path);
    return QStringLiteral("Não foi possível %1 %2: %3").arg(action, path, reason(error));
}

int openRegularFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        throw Error(fileSystemFailure(kOpenAction, path, errno));
    if (!S_ISREG(status.st_mode))
        refuseIrregular(path);
    // The name may have been given to a pipe since: opening without waiting
    // and checking what was opened closes that gap.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw Error(fileSystemFailure(kOpenAction, path, errno));
    // The check is repeated on the descriptor, so it judges what was actually opened. The
    // descriptor is closed before the throw so it does not leak.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        refuseIrregular(path);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

} // namespace core
