/*
 * Turns failed file-system calls into Portuguese sentences and checks, before a path is used, that
 * it names a regular file or a usable folder. systemErrorReason gives the reason,
 * fileSystemFailure builds the sentence around it, and the checks throw Error with it. statusOf
 * uses stat, which follows links, so a link to a file passes as the file.
 */
#include "core/support/FileAccess.h"

#include "core/support/Error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

// Every refusal reads "Não foi possível <action> <path>: <reason>", the shape fileSystemFailure
// also gives to ordinary causes.
[[noreturn]] void refuse(const QString& action, const QString& path, const QString& reason) {
    throw Error(QStringLiteral("Não foi possível %1 %2: %3").arg(action, path, reason));
}

// Folders are named as such; pipes, devices and sockets are all "not a
// regular file" to a user.
[[noreturn]] void refuseIrregular(const QString& action, const QString& path) {
    refuse(action, path, QStringLiteral("não é um arquivo comum"));
}

// When stat fails, its errno picks the reason, so a missing path reads as "arquivo ou pasta não
// encontrado".
struct stat statusOf(const QString& action, const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throw Error(fileSystemFailure(action, path, errno));
    return status;
}

} // namespace

QString systemErrorReason(int error) {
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
    case ENOTEMPTY:
        return QStringLiteral("a pasta não está vazia");
    case EROFS:
        return QStringLiteral("o disco é somente leitura");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("espaço insuficiente em disco");
    case EFBIG:
        return QStringLiteral("o arquivo é grande demais");
    case ENAMETOOLONG:
        return QStringLiteral("nome longo demais");
    case ELOOP:
        return QStringLiteral("atalhos demais no caminho");
    case EXDEV:
        return QStringLiteral("a origem e o destino estão em discos diferentes");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("o arquivo está em uso");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais");
    case ENOMEM:
        return QStringLiteral("memória insuficiente");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("o dispositivo não está disponível");
    case ESTALE:
    case ENOLINK:
        return QStringLiteral("a pasta de rede não está mais disponível");
    case ETIMEDOUT:
        return QStringLiteral("tempo esgotado");
    case EAGAIN:
        return QStringLiteral("o recurso está temporariamente indisponível");
    default: {
        // strerrorname_np gives the code's symbolic name, or null when it has none, and then the
        // number is shown.
        const char* name = strerrorname_np(error);
        return QStringLiteral("erro %1 do sistema")
            .arg(name ? QString::fromLatin1(name) : QString::number(error));
    }
    }
}

// A full disk or quota and a name too long get sentences of their own. Any other code gets the
// generic sentence: EACCES with "gravar o arquivo" and "/x" gives "Não foi possível gravar o
// arquivo /x: acesso negado".
QString fileSystemFailure(const QString& action, const QString& path, int error) {
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("Espaço insuficiente em disco ao %1 %2").arg(action, path);
    if (error == ENAMETOOLONG)
        return QStringLiteral("Nome de arquivo longo demais: %1").arg(path);
    return QStringLiteral("Não foi possível %1 %2: %3").arg(action, path, systemErrorReason(error));
}

void requireRegularFile(const QString& action, const QString& path) {
    const struct stat status = statusOf(action, path);
    // A folder gets the EISDIR reason, "é uma pasta", rather than the text used for pipes and
    // devices.
    if (S_ISDIR(status.st_mode))
        refuse(action, path, systemErrorReason(EISDIR));
    if (!S_ISREG(status.st_mode))
        refuseIrregular(action, path);
}

void requireFolder(const QString& action, const QString& path) {
    if (!S_ISDIR(statusOf(action, path).st_mode))
        refuse(action, path, QStringLiteral("não é uma pasta"));
    // A folder that cannot be listed and searched would look empty. Opening
    // it checks the first; looking up "." in it, the second.
    const int folder =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        throw Error(fileSystemFailure(action, path, errno));
    struct stat inside {};
    // errno is saved before close can change it, and the descriptor is closed before any throw.
    const int error = ::fstatat(folder, ".", &inside, 0) == 0 ? 0 : errno;
    ::close(folder);
    if (error != 0)
        throw Error(fileSystemFailure(action, path, error));
}

int openRegularFile(const QString& path, const QString& action) {
    requireRegularFile(action, path);
    // The name may have been given to a pipe since: opening without waiting
    // and checking what was opened closes that gap.
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps open from waiting for a writer when the name now belongs to a pipe.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw Error(fileSystemFailure(action, path, errno));
    struct stat status {};
    // The check is made on what was opened, not on the name, so a swap after requireRegularFile is
    // still caught. The descriptor is closed before refusing.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        refuseIrregular(action, path);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // Blocking reads were restored just above. From here the caller holds the descriptor and must
    // close it.
    return descriptor;
}

} // namespace core
