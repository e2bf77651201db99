#include "core/transfer/AcceleratorCommand.h"

#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/transfer/RangedDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cstring>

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

} // namespace

QStringList takeAcceleratorArguments(int argc, char** argv) {
    QStringList values;
    for (int i = 1; i < argc; ++i)
        values << QString::fromLocal8Bit(argv[i]);
    // Blanks, as the curl command does: the value count stays as it was.
    if (argc > kPasswordPosition)
        std::memset(argv[kPasswordPosition], ' ', std::strlen(argv[kPasswordPosition]));
    return values;
}

int runAccelerator(const QStringList& values, QTextStream& errors,
                   const std::function<bool()>& stopRequested) {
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
    RangedDownload download;
    download.proxy = {values.at(5), values.at(6), values.at(3), values.at(4)};
    download.stopRequested = stopRequested;
    try {
        if (!QFileInfo(folder).isDir())
            throw Error(QStringLiteral("a pasta de destino não existe"));
        download.fetch(url, target);
    } catch (const Error& error) {
        errors << "Não foi possível baixar " << shown(url) << " em " << target << ": "
               << error.message().simplified() << '\n';
        return kFileNotArrived;
    }
    return kFileArrived;
}

} // namespace core
