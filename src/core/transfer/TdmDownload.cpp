#include "core/transfer/TdmDownload.h"

#include "core/support/Error.h"
#include "core/transfer/CurlTransfer.h"
#include "core/transfer/PartFile.h"

#include <QFileInfo>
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
         {"Accept: text/html, */*", "Cache-Control: no-store", "Content-Type: text/html"})
        list = curl_slist_append(list, header);
    return HeaderList(list);
}

} // namespace

bool TdmDownload::DownloadHTTP(const QString& url, const QString& arq) {
    // The proxy settings are read before the target is touched, so that a bad
    // port text leaves it in place.
    CurlTransfer transfer("HTTP", timeouts);
    transfer.useProxy({vServidorProxy, vPortaProxy, vUsuarioProxy, vSenhaProxy}, false);
    VerificaArquivoEmUso(arq);

    CURL* curl = transfer.handle();
    const HeaderList headers = requestHeaders();
    curl_easy_setopt(curl, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; Atualizador VELT)");
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);

    PartFile file(arq);
    transfer.writeBodyTo(&file.device());

    const CURLcode code = transfer.perform({events.begin, events.progress, events.idle, {}});
    if (code != CURLE_OK)
        throw Error(transfer.failureText(code));
    // A redirect is not followed, and its page is not the file.
    const long status = transfer.responseCode();
    if (status / 100 != 2)
        throw Error(
            QStringLiteral("O servidor não entregou o arquivo (resposta HTTP %1)").arg(status));
    file.commit();
    if (events.end)
        events.end();
    return true;
}

void TdmDownload::VerificaArquivoEmUso(const QString& arq) {
    const QFileInfo target(arq);
    if ((target.exists() || target.isSymLink()) && !QFile::remove(arq))
        throw Error(QStringLiteral(
            "O download não será iniciado enquanto o Programa estiver sendo Utilizado"));
}

QString httpFailureText(const QString& cause) {
    return QStringLiteral("Um erro ocorreu ao tentar atualizar o módulo de Atualizador.\r"
                          "Verifique se o módulo de Atualizador já está sendo executado !\r"
                          "ERRO : ") +
           cause;
}

} // namespace core
