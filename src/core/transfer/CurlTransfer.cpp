#include "core/transfer/CurlTransfer.h"

#include "core/support/Error.h"
#include "core/transfer/CurlTrace.h"
#include "core/transfer/ProxyTarget.h"

#include <QFileDevice>

namespace core {
namespace {

// The longest the caller's event loop waits while the network is quiet.
constexpr int kStepMs = 50;
// As large as the curl command's own buffer, so that each step moves much.
constexpr long kBufferSize = 100 * 1024;

void initialiseLibrary() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de transferência"));
}

int trace(CURL*, curl_infotype type, char* data, size_t size, void* label) {
    const char* marker = nullptr;
    switch (type) {
    case CURLINFO_TEXT:
        marker = "*";
        break;
    case CURLINFO_HEADER_IN:
        marker = "<";
        break;
    case CURLINFO_HEADER_OUT:
        marker = ">";
        break;
    default:
        return 0;
    }
    const QByteArray text(data, static_cast<qsizetype>(size));
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            qCDebug(transferTrace).noquote().nospace()
                << static_cast<const char*>(label) << ' ' << marker << ' '
                << QString::fromLatin1(redactTraceLine(line));
    }
    return 0;
}

QString ofLatin1(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

CurlTransfer::CurlTransfer(const char* traceLabel, const TransferTimeouts& timeouts)
    : m_timeouts(timeouts) {
    initialiseLibrary();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    if (!m_multi || !m_easy) {
        curl_easy_cleanup(m_easy);
        curl_multi_cleanup(m_multi);
        throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de transferência"));
    }
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stall.count()));
    curl_easy_setopt(m_easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(timeouts.stall.count()));
    // Proxies come only from the user's settings, never from the environment.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    if (transferTrace().isDebugEnabled()) {
        curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, trace);
        curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, traceLabel);
        curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 1L);
    }
}

CurlTransfer::~CurlTransfer() {
    curl_multi_remove_handle(m_multi, m_easy);
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
}

bool CurlTransfer::useProxy(const ProxySettings& proxy, bool tunnel) {
    const std::optional<ProxyTarget> target = proxyTarget(proxy);
    if (!target)
        return false;
    curl_easy_setopt(m_easy, CURLOPT_PROXY, target->host.toUtf8().constData());
    curl_easy_setopt(m_easy, CURLOPT_PROXYPORT, static_cast<long>(target->port));
    curl_easy_setopt(m_easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_HTTPPROXYTUNNEL, tunnel ? 1L : 0L);
    if (!proxy.user.isEmpty() || !proxy.password.isEmpty()) {
        curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
        curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, proxy.user.toUtf8().constData());
        curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, proxy.password.toUtf8().constData());
    }
    return true;
}

void CurlTransfer::writeBodyTo(QFileDevice* file) {
    m_file = file;
}

CURLcode CurlTransfer::perform(const TransferSteps& steps) {
    m_error[0] = '\0';
    m_writeFailed = false;
    m_received = 0;
    m_reported = 0;
    m_begun = false;
    m_steps = &steps;

    CURLMcode multiCode = curl_multi_add_handle(m_multi, m_easy);
    int running = 1;
    while (multiCode == CURLM_OK) {
        multiCode = curl_multi_perform(m_multi, &running);
        if (running == 0)
            break;
        reportStep(steps, false);
        multiCode = curl_multi_poll(m_multi, nullptr, 0, kStepMs, nullptr);
    }
    if (multiCode != CURLM_OK)
        throw Error(QStringLiteral("Falha na transferência (") +
                    ofLatin1(curl_multi_strerror(multiCode)) + QLatin1Char(')'));

    CURLcode result = CURLE_OK;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    curl_multi_remove_handle(m_multi, m_easy);
    m_steps = nullptr;
    reportStep(steps, result == CURLE_OK);
    return result;
}

void CurlTransfer::reportStep(const TransferSteps& steps, bool finished) {
    if (!m_begun && (m_received > 0 || finished)) {
        m_begun = true;
        if (steps.bodyBegins)
            steps.bodyBegins(std::max<qint64>(contentLength(), 0));
    }
    if (m_received != m_reported) {
        m_reported = m_received;
        if (steps.received)
            steps.received(m_received);
    }
    if (steps.idle)
        steps.idle();
}

qint64 CurlTransfer::contentLength() const {
    curl_off_t length = -1;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return static_cast<qint64>(length);
}

long CurlTransfer::responseCode() const {
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t CurlTransfer::writeBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t bytes = size * count;
    if (transfer->m_file) {
        if (transfer->m_file->write(data, static_cast<qint64>(bytes)) !=
            static_cast<qint64>(bytes)) {
            transfer->m_writeFailed = true;
            return 0;
        }
        transfer->m_received += static_cast<qint64>(bytes);
    }
    return bytes;
}

int CurlTransfer::progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<CurlTransfer*>(self);
    const TransferSteps* steps = transfer->m_steps;
    return steps && steps->abortRequested && steps->abortRequested() ? 1 : 0;
}

QString CurlTransfer::failureText(CURLcode code) const {
    if (code == CURLE_WRITE_ERROR && m_writeFailed && m_file)
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2")
            .arg(m_file->fileName(), m_file->errorString());

    long proxyAnswer = 0;
    curl_easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &proxyAnswer);
    if (proxyAnswer >= 300)
        return QStringLiteral("O servidor proxy recusou a conexão (resposta HTTP %1)")
            .arg(proxyAnswer);

    QString summary;
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        return QStringLiteral("O servidor não entregou o arquivo (resposta HTTP %1)")
            .arg(responseCode());
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(m_easy, CURLINFO_CONNECT_TIME_T, &connected);
        summary = connected == 0
                      ? QStringLiteral("Tempo esgotado ao conectar ao servidor (%1 segundos)")
                            .arg(m_timeouts.connect.count())
                      : QStringLiteral("O servidor ficou %1 segundos sem enviar dados e a "
                                       "transferência foi interrompida")
                            .arg(m_timeouts.stall.count());
        break;
    }
    case CURLE_COULDNT_RESOLVE_HOST:
        summary = QStringLiteral("Servidor não encontrado");
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        summary = QStringLiteral("Servidor proxy não encontrado");
        break;
    case CURLE_COULDNT_CONNECT:
        summary = QStringLiteral("Não foi possível conectar ao servidor");
        break;
    case CURLE_LOGIN_DENIED:
        summary = QStringLiteral("O servidor FTP recusou o usuário ou a senha");
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
        summary = QStringLiteral("O servidor FTP negou o acesso à pasta ou ao arquivo");
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        summary = QStringLiteral("Arquivo não encontrado no servidor");
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        summary = QStringLiteral("A conexão com o servidor foi interrompida");
        break;
    default:
        summary = QStringLiteral("Falha na transferência");
        break;
    }
    const QString detail =
        m_error[0] != '\0' ? QString::fromUtf8(m_error) : ofLatin1(curl_easy_strerror(code));
    return summary + QStringLiteral(" (") + detail + QLatin1Char(')');
}

} // namespace core
