/*
 * Runs the download accelerator: checks its seven values, reads the password, limit, count file
 * and parent from the environment, and fetches the file with RangedDownload. take removes its
 * variables after reading them, and entries writes them back for another program. Each failure
 * becomes one line without the URL's password, and the outcome becomes an exit code.
 */
#include "core/transfer/AcceleratorCommand.h"

#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/transfer/RangedDownload.h"
#include "platform/Descriptor_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <cstring>
#include <fcntl.h>

namespace core {
namespace {

constexpr int kValueCount = 7;
// argv position of the proxy password, the program's name being 0.
constexpr int kPasswordPosition = 5;

bool isWebAddress(const QString& url) {
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The URL as the user may see it: a password in it is left out.
QString shown(const QString& url) {
    const QUrl parsed(url);
    return parsed.password().isEmpty() ? url : parsed.toString(QUrl::RemovePassword);
}

// Writes the count into the file the updater made for it: never one made
// here, nor one reached through a link.
void tellReceived(const QString& path, qint64 received) {
    // Without O_CREAT, only a file that already exists is written. O_TRUNC replaces its old count
    // and O_NOFOLLOW refuses a link; a failure to open is ignored.
    const platform::Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() >= 0)
        platform::writeWhole(file.get(), QByteArray::number(received));
}

} // namespace

AcceleratorEnvironment AcceleratorEnvironment::take() {
    AcceleratorEnvironment given;
    if (qEnvironmentVariableIsSet(kPassword))
        given.password = qEnvironmentVariable(kPassword);
    bool valid = false;
    // A limit that is not a number, or is negative, leaves maxBytes at DownloadLimit::kNone.
    if (const qint64 maxBytes = qEnvironmentVariable(kMaxBytes).toLongLong(&valid);
        valid && maxBytes >= 0)
        given.maxBytes = maxBytes;
    given.receivedFile = qEnvironmentVariable(kReceivedFile);
    // A missing or unreadable value gives 0, which entries leaves out.
    given.parent = qEnvironmentVariable(kParent).toLongLong();
    for (const char* name : {kPassword, kMaxBytes, kReceivedFile, kParent})
        qunsetenv(name);
    return given;
}

QStringList AcceleratorEnvironment::entries() const {
    QStringList entries;
    if (password)
        entries << QLatin1String(kPassword) + QLatin1Char('=') + *password;
    if (maxBytes != DownloadLimit::kNone)
        entries << QLatin1String(kMaxBytes) + QLatin1Char('=') + QString::number(maxBytes);
    if (!receivedFile.isEmpty())
        entries << QLatin1String(kReceivedFile) + QLatin1Char('=') + receivedFile;
    if (parent > 0)
        entries << QLatin1String(kParent) + QLatin1Char('=') + QString::number(parent);
    return entries;
}

QStringList takeAcceleratorArguments(int argc, char** argv) {
    QStringList values;
    // The values are copied before the blanking, so they keep the password. The blanks keep its
    // length, and so argv's layout.
    for (int i = 1; i < argc; ++i)
        values << QString::fromLocal8Bit(argv[i]);
    // Blanks, as the curl command does: the value count stays as it was.
    if (argc > kPasswordPosition)
        std::memset(argv[kPasswordPosition], ' ', std::strlen(argv[kPasswordPosition]));
    return values;
}

int runAccelerator(const QStringList& values, const AcceleratorEnvironment& given,
                   QTextStream& errors, const std::function<bool()>& stopRequested) {
    // Fewer or more than seven values are refused before any of them is read.
    if (values.size() != kValueCount) {
        errors << "Uso: download_pluguin URL PASTA ARQUIVO USUARIO_PROXY SENHA_PROXY "
                  "SERVIDOR_PROXY PORTA_PROXY (sete valores; recebidos "
               << values.size() << ")\n";
        return kUnusableCommandLine;
    }
    const QString& url = values.at(0);
    const QString& folder = values.at(1);
    const QString& name = values.at(2);
    if (!isWebAddress(url)) {
        errors << "Endereço não aceito (só http:// e https://): " << shown(url) << '\n';
        return kUnusableCommandLine;
    }
    if (!isPlainFileName(name)) {
        errors << "Nome de arquivo não aceito para " << shown(url) << ": \"" << name << "\"\n";
        return kUnusableCommandLine;
    }

    const QString target = QDir(folder).filePath(name);
    // values.at(4) still holds the command line's password, although argv now has blanks there.
    const QString password =
        values.at(4).isEmpty() && given.password ? *given.password : values.at(4);
    RangedDownload download;
    // The proxy takes server, port, user and password, from values 5, 6 and 3 and the password
    // chosen above.
    download.proxy = {values.at(5), values.at(6), values.at(3), password};
    download.stopRequested = stopRequested;
    download.maxBytes = given.maxBytes;
    // The guard writes the count on every return below, a failure's included, so the count file
    // gets the bytes received even when the file did not arrive.
    const auto counted = qScopeGuard([&] {
        if (!given.receivedFile.isEmpty())
            tellReceived(given.receivedFile, download.received());
    });
    try {
        // Inside the try, a missing folder is reported like a failed download and ends with
        // kFileNotArrived.
        if (!QFileInfo(folder).isDir())
            throw Error(QStringLiteral("a pasta de destino não existe"));
        download.fetch(url, target);
    } catch (const Error& error) {
        // simplified puts a message of several lines on one line.
        errors << "Não foi possível baixar " << shown(url) << " em " << target << ": "
               << error.message().simplified() << '\n';
        return kFileNotArrived;
    }
    return kFileArrived;
}

} // namespace core
