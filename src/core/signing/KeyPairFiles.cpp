#include "core/signing/KeyPairFiles.h"

#include "core/support/Error.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::signing {
namespace {

constexpr unsigned kSecretMode = 0600;
constexpr unsigned kPublicMode = 0644;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

Error systemFailure(const QString& path, int error) {
    return Error(QStringLiteral("Não foi possível gravar %1: %2")
                     .arg(shown(path), QString::fromLocal8Bit(strerror(error))));
}

// Whether path names a regular file; throws Error when something else
// stands there, or a file stands there that may not be replaced.
bool existingFile(const QString& path, bool replace) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return false;
        throw systemFailure(path, errno);
    }
    if (!S_ISREG(status.st_mode))
        throw Error(QStringLiteral("%1 não é um arquivo comum (é um link, uma pasta ou outra "
                                   "coisa): nada foi gravado.")
                        .arg(shown(path)));
    if (!replace)
        throw Error(QStringLiteral("O arquivo %1 já existe: nada foi gravado.").arg(shown(path)));
    return true;
}

// One of the pair's files. A new one is first created empty and exclusively
// with its final mode, so that a file that appeared meanwhile is not
// overwritten; the content then replaces it in one step.
class PairFile {
public:
    PairFile(QString path, unsigned mode, bool exists)
        : m_path(std::move(path))
        , m_mode(mode)
        , m_exists(exists) {}

    void write(const QByteArray& content) {
        const QByteArray name = QFile::encodeName(m_path);
        if (m_exists) {
            restrictExisting(name);
        } else {
            const int fd = ::open(name.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m_mode);
            if (fd < 0 && errno == EEXIST)
                throw Error(QStringLiteral("O arquivo %1 já existe: não foi substituído.")
                                .arg(shown(m_path)));
            if (fd < 0)
                throw systemFailure(m_path, errno);
            ::close(fd);
            m_created = true;
        }
        const platform::SmallFileWrite written =
            platform::replaceSmallFile(m_path, content, m_mode);
        if (written.status == platform::SmallFileWrite::Status::NotRegularFile)
            throw Error(QStringLiteral("%1 deixou de ser um arquivo comum: não foi gravado.")
                            .arg(shown(m_path)));
        if (written.status == platform::SmallFileWrite::Status::Failed)
            throw systemFailure(m_path, written.systemError);
    }

    // A file this run created goes when the pair cannot be completed.
    void removeIfCreated() const {
        if (m_created)
            ::unlink(QFile::encodeName(m_path).constData());
    }

private:
    // The replacement keeps the mode of the file it replaces: a secret key
    // replacing a file others could read must not be readable by them, not
    // even for a moment.
    void restrictExisting(const QByteArray& name) const {
        if (m_mode != kSecretMode)
            return;
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw systemFailure(m_path, errno);
        struct stat status {};
        const bool stated = ::fstat(fd, &status) == 0;
        // The replacement would keep the owner too: a secret key is never
        // written into another user's hands.
        const bool own = stated && status.st_uid == ::geteuid();
        const bool restricted = own && S_ISREG(status.st_mode) && ::fchmod(fd, kSecretMode) == 0;
        const int error = errno;
        ::close(fd);
        if (stated && !own)
            throw Error(QStringLiteral("O arquivo %1 pertence a outro usuário: a chave secreta "
                                       "não foi gravada nele.")
                            .arg(shown(m_path)));
        if (!restricted)
            throw systemFailure(m_path, error);
    }

    QString m_path;
    unsigned m_mode;
    bool m_exists;
    bool m_created = false;
};

} // namespace

void checkKeyPairPaths(const QString& secretPath, const QString& publicPath, bool replace) {
    if (QFileInfo(secretPath).absoluteFilePath() == QFileInfo(publicPath).absoluteFilePath())
        throw Error(QStringLiteral("A chave secreta e a chave pública precisam de arquivos "
                                   "diferentes."));
    existingFile(secretPath, replace);
    existingFile(publicPath, replace);
}

void writeKeyPair(const SecretKey& key, const QString& secretPath, const QString& publicPath,
                  const std::optional<QByteArray>& password, bool replace, PasswordCost cost) {
    checkKeyPairPaths(secretPath, publicPath, replace);
    PairFile secretFile(secretPath, kSecretMode, existingFile(secretPath, replace));
    PairFile publicFile(publicPath, kPublicMode, existingFile(publicPath, replace));
    const QByteArray secretText = key.fileText(password, cost);
    try {
        secretFile.write(secretText);
        publicFile.write(key.publicKey().fileText());
    } catch (const Error&) {
        secretFile.removeIfCreated();
        publicFile.removeIfCreated();
        throw;
    }
}

} // namespace core::signing
