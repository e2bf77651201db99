#include "core/transfer/TdmDownload.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/transfer/CurlTransfer.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/ProxyTarget.h"

#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <memory>

namespace core {
namespace {

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

HeaderList requestHeaders() {
    curl_slist* list = nullptr;
    for (const char* header :
         {"Accept: text/html, */*", "Cache-Control: no-store", "Content-Type: text/html"}) {
        curl_slist* longer = curl_slist_append(list, header);
        if (!longer) {
            curl_slist_free_all(list);
            throw Error(QStringLiteral("Memória insuficiente para preparar o download"));
        }
        list = longer;
    }
    return HeaderList(list);
}

// Only a whole 200 answer is the file: a redirect is not followed, a 206
// holds a part that was never asked for, a 204 nothing.
void requireWholeFile(const CurlTransfer& transfer) {
    const long status = transfer.responseCode();
    if (status != 200)
        throw Error(httpStatusFailure(status, transfer.subject()));
    const qint64 announced = transfer.contentLength();
    if (announced >= 0 && announced != transfer.received())
        throw Error(QStringLiteral("O arquivo %1 chegou incompleto do servidor %2: %3 de %4 bytes")
                        .arg(transfer.subject().file, transfer.subject().host)
                        .arg(transfer.received())
                        .arg(announced));
}

// libcurl would take a text without scheme for a server's name.
void requireDownloadAddress(const QString& url) {
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw Error(QStringLiteral("O endereço do arquivo %1 não é um endereço de download válido")
                        .arg(httpSubject(url).file));
}

} // namespace

bool TdmDownload::DownloadHTTP(const QString& url, const QString& arq) {
    // The proxy settings are read before the target is touched, so that a bad
    // port text leaves it in place.
    const std::optional<ProxyTarget> target = proxyTarget(proxy);
    CurlTransfer transfer("HTTP", timeouts);
    if (target)
        transfer.useProxy(*target, proxy, false);
    transfer.describe(httpSubject(url));
    VerificaArquivoEmUso(arq);
    requireDownloadAddress(url);

    const HeaderList headers = requestHeaders();
    transfer.set(CURLOPT_URL, url.toUtf8().constData());
    transfer.set(CURLOPT_PROTOCOLS_STR, "http,https");
    transfer.set(CURLOPT_HTTPHEADER, headers.get());
    transfer.set(CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; Atualizador VELT)");
    transfer.set(CURLOPT_FAILONERROR, 1L);

    PartFile file(arq);
    transfer.writeBodyTo(&file);

    const CURLcode code = transfer.perform({events.begin, events.progress, events.idle, {}});
    if (code != CURLE_OK)
        throw Error(transfer.failureText(code));
    requireWholeFile(transfer);
    file.commit();
    if (events.end)
        events.end();
    return true;
}

// The system's text, followed by the file and the reason it stays. A file
// in use is no obstacle here: the rename leaves a running program its own
// copy; a link is replaced itself, never followed.
void TdmDownload::VerificaArquivoEmUso(const QString& arq) {
    const QFileInfo target(arq);
    if (target.isDir() && !target.isSymLink())
        throw TargetInUse(
            QStringLiteral(
                "O download não será iniciado enquanto o Programa estiver sendo Utilizado") +
            QLatin1Char('\r') +
            fileSystemFailure(QStringLiteral("substituir o arquivo"), arq, EISDIR));
}

QString httpFailureText(const Error& failure) {
    QString text = QStringLiteral("ERRO : ") + failure.message() +
                   QStringLiteral("\rUm erro ocorreu ao tentar atualizar o módulo de Atualizador.");
    if (dynamic_cast<const TargetInUse*>(&failure))
        text += QStringLiteral("\rVerifique se o módulo de Atualizador já está sendo executado !");
    return text;
}

} // namespace core
