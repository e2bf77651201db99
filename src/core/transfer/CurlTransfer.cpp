/*
 * Drives one libcurl easy handle through a multi handle of its own in polled steps, calling the
 * caller's TransferSteps between them. The constructor sets what every request shares; perform()
 * clears the per-request state, runs the request and reports its end. While the request runs,
 * libcurl calls writeBody(), which checks the body once and hands each chunk to keep() to be
 * compared, limited and written. It also calls progress(), which asks abortRequested. The flags
 * left by keep() and bodyFits() let failureText() tell which of them turned a write into
 * CURLE_WRITE_ERROR.
 */
#include "core/transfer/CurlTransfer.h"

#include "core/support/Error.h"
#include "core/transfer/CurlTrace.h"
#include "core/transfer/DownloadFile.h"
#include "core/transfer/ProxyTarget.h"

namespace core {
namespace {

// The longest the caller's event loop waits while the network is quiet.
constexpr int kStepMs = 50;
// As large as the curl command's own buffer, so that each step moves much.
constexpr long kBufferSize = 100 * 1024;

void initialiseLibrary() {
    // curl_global_init runs once per process and its outcome is kept, so after a refusal every
    // later construction throws without trying again. If loading the library throws instead, the
    // static stays unset and the next construction retries.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de transferência"));
}

// Only libcurl's informational text and header lines are traced, marked '*', '<' for received and
// '>' for sent; body and TLS data are skipped.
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
    // One call may carry several lines; each is split off and its CR dropped before masking, so a
    // credential header reaches redactTraceLine as a line of its own.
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

} // namespace

CurlTransfer::CurlTransfer(const char* traceLabel, const TransferTimeouts& timeouts)
    : m_traceLabel(traceLabel)
    , m_timeouts(timeouts) {
    // The handles are held by unique_ptrs, so when this constructor throws, whichever handle was
    // made is still cleaned up.
    initialiseLibrary();
    m_multi.reset(curl_multi_init());
    m_easy.reset(curl_easy_init());
    if (!m_multi || !m_easy)
        throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de transferência"));
    set(CURLOPT_ERRORBUFFER, m_error);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_BUFFERSIZE, kBufferSize);
    set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stall.count()));
    set(CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeouts.stall.count()));
    // Proxies come only from the user's settings, never from the environment.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_WRITEFUNCTION, writeBody);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, progress);
    set(CURLOPT_XFERINFODATA, this);
    // libcurl formats a trace only when the category's debug output is on. The label pointer is
    // kept, not copied, and must outlive the transfer.
    if (transferTrace().isDebugEnabled()) {
        set(CURLOPT_DEBUGFUNCTION, trace);
        set(CURLOPT_DEBUGDATA, traceLabel);
        set(CURLOPT_VERBOSE, 1L);
    }
}

CurlTransfer::~CurlTransfer() {
    // m_easy is destroyed before m_multi, so the easy handle is detached from it first; when it
    // was not attached, the returned error is ignored.
    curl_multi_remove_handle(m_multi.get(), m_easy.get());
}

void CurlTransfer::describe(const TransferSubject& subject) {
    const QString proxy = m_subject.proxy;
    m_subject = subject;
    m_subject.proxy = proxy;
}

void CurlTransfer::useProxy(const ProxyTarget& target, const ProxySettings& credentials,
                            bool tunnel) {
    set(CURLOPT_PROXY, target.host.toUtf8().constData());
    set(CURLOPT_PROXYPORT, static_cast<long>(target.port));
    set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    set(CURLOPT_NOPROXY, "");
    set(CURLOPT_HTTPPROXYTUNNEL, tunnel ? 1L : 0L);
    // Basic authentication is set only when the settings carry a user or a password. libcurl
    // copies string options, so the UTF-8 temporaries may end with each statement.
    if (!credentials.user.isEmpty() || !credentials.password.isEmpty()) {
        set(CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
        set(CURLOPT_PROXYUSERNAME, credentials.user.toUtf8().constData());
        set(CURLOPT_PROXYPASSWORD, credentials.password.toUtf8().constData());
    }
    m_subject.proxy = target.displayName();
}

void CurlTransfer::writeBodyTo(DownloadFile* file) {
    m_file = file;
}

CURLcode CurlTransfer::perform(const TransferSteps& steps) {
    // Per-request flags are cleared first, so a previous request's failure never colours this
    // one's failureText(). m_toCompare, set by compareFirst(), is left alone here and cleared
    // after the run.
    m_error[0] = '\0';
    m_writeFailed = false;
    m_differed = false;
    m_limitFailure.clear();
    m_bodyChecked = false;
    m_bodyRefused = false;
    m_received = 0;
    m_reported = 0;
    m_begun = false;
    m_steps = &steps;

    CURLMcode multiCode = curl_multi_add_handle(m_multi.get(), m_easy.get());
    int running = 1;
    // Each pass lets libcurl move what it can. Unless the request has ended, progress is reported
    // and the poll waits at most kStepMs, so idle() runs about every 50 ms even while the server
    // is silent.
    while (multiCode == CURLM_OK) {
        multiCode = curl_multi_perform(m_multi.get(), &running);
        if (running == 0)
            break;
        reportStep(steps, false);
        multiCode = curl_multi_poll(m_multi.get(), nullptr, 0, kStepMs, nullptr);
    }
    // A failure of the multi interface itself, not of the request. The handle is detached and the
    // request state cleared before throwing, so the object can run another request.
    if (multiCode != CURLM_OK) {
        qCDebug(transferTrace).noquote().nospace()
            << m_traceLabel << " ! " << QString::fromLatin1(curl_multi_strerror(multiCode));
        curl_multi_remove_handle(m_multi.get(), m_easy.get());
        m_steps = nullptr;
        m_toCompare = 0;
        throw Error(QStringLiteral("Falha interna da biblioteca de transferência no download do "
                                   "arquivo %1 (erro %2)")
                        .arg(m_subject.file)
                        .arg(static_cast<int>(multiCode)));
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    // The request's own result comes in its CURLMSG_DONE message; when there is none, CURLE_OK
    // stands.
    while (const CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    curl_multi_remove_handle(m_multi.get(), m_easy.get());
    m_steps = nullptr;
    m_toCompare = 0;
    if (result != CURLE_OK)
        traceFailure(result);
    // This last report gives bodyBegins to a successful request whose empty body never reached
    // writeBody().
    reportStep(steps, result == CURLE_OK);
    return result;
}

void CurlTransfer::traceFailure(CURLcode code) const {
    const QByteArray detail = m_error[0] != '\0' ? QByteArray(m_error) : curl_easy_strerror(code);
    qCDebug(transferTrace).noquote().nospace()
        << m_traceLabel << " ! " << static_cast<int>(code) << ' '
        << QString::fromLatin1(redactTraceLine(detail));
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
    curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return static_cast<qint64>(length);
}

long CurlTransfer::responseCode() const {
    long code = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

QByteArray CurlTransfer::header(const char* name) const {
    curl_header* found = nullptr;
    // Index 0 and request -1 select the first ordinary header of that name in the last response;
    // after a redirect, that is the final answer's header.
    if (curl_easy_header(m_easy.get(), name, 0, CURLH_HEADER, -1, &found) != CURLHE_OK)
        return {};
    return QByteArray(found->value).trimmed();
}

size_t CurlTransfer::writeBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t bytes = size * count;
    // The check runs once per request, at its first chunk. When m_checkBody refuses, bodyFits() is
    // skipped and m_limitFailure stays empty. The refusal is kept, so every later chunk is refused
    // too. Returning fewer bytes than given makes libcurl fail the request with CURLE_WRITE_ERROR.
    if (!transfer->m_bodyChecked) {
        transfer->m_bodyChecked = true;
        transfer->m_bodyRefused =
            (transfer->m_checkBody && !transfer->m_checkBody()) || !transfer->bodyFits();
    }
    if (transfer->m_bodyRefused)
        return 0;
    return transfer->keep(data, static_cast<qint64>(bytes)) ? bytes : 0;
}

// The room is measured where the body goes, once the check has placed it.
bool CurlTransfer::bodyFits() {
    if (!m_file)
        return true;
    const QFileDevice& device = m_file->device();
    m_limit.measure(m_file->target(), device.size());
    const qint64 announced = contentLength();
    // An unknown length passes here, and keep() enforces the limit chunk by chunk. Example: end
    // 1000, position 400 and announced 700 is refused, since 700 exceeds the 600 left.
    if (announced < 0 || announced <= m_limit.end() - device.pos())
        return true;
    // A length the server made up may be as large as the type allows.
    m_limitFailure = m_limit.refusal(
        std::min(announced, DownloadLimit::kNone - device.pos()) + device.pos(), true);
    return false;
}

bool CurlTransfer::keep(const char* data, qint64 bytes) {
    if (!m_file)
        return true;
    QFileDevice& device = m_file->device();
    // The compared bytes are read from the file, which moves its position past them, so the rest
    // is written right after. Example: with m_toCompare at 4096 and a 10000-byte chunk, 4096 are
    // compared and 5904 written, and all 10000 are counted.
    if (const qint64 compared = qMin(bytes, m_toCompare); compared > 0) {
        if (device.read(compared) != QByteArrayView(data, compared)) {
            m_differed = true;
            return false;
        }
        m_toCompare -= compared;
        m_received += compared;
        data += compared;
        bytes -= compared;
    }
    if (bytes == 0)
        return true;
    // Example: with end 1000 and position 900, a 150-byte chunk is refused whole and nothing of it
    // is written.
    if (bytes > m_limit.end() - device.pos()) {
        m_limitFailure = m_limit.refusal(device.pos() + bytes, false);
        return false;
    }
    if (!m_file->write(data, bytes)) {
        m_writeFailed = true;
        return false;
    }
    m_received += bytes;
    return true;
}

int CurlTransfer::progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<CurlTransfer*>(self);
    const TransferSteps* steps = transfer->m_steps;
    // A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK; outside perform(),
    // m_steps is null and nothing stops.
    return steps && steps->abortRequested && steps->abortRequested() ? 1 : 0;
}

QString CurlTransfer::optionFailure(CURLoption option) {
    return QStringLiteral("Não foi possível preparar a transferência (opção %1 da biblioteca de "
                          "transferência recusada)")
        .arg(static_cast<int>(option));
}

QString CurlTransfer::failureText(CURLcode code) const {
    // A body refused by the check sets none of these flags, so it falls through to the general
    // text.
    if (code == CURLE_WRITE_ERROR && m_writeFailed && m_file)
        return fileWriteFailure(m_file->target(), m_file->device());
    if (code == CURLE_WRITE_ERROR && limitExceeded())
        return m_limitFailure;
    if (code == CURLE_WRITE_ERROR && m_differed)
        return QStringLiteral("O servidor %1 retomou o arquivo %2 com dados que não são os já "
                              "baixados")
            .arg(m_subject.host, m_subject.file);

    CurlFailure failure;
    failure.code = code;
    failure.response = responseCode();
    curl_easy_getinfo(m_easy.get(), CURLINFO_HTTP_CONNECTCODE, &failure.proxyResponse);
    curl_off_t connected = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_CONNECT_TIME_T, &connected);
    failure.connected = connected != 0;
    return transferFailureText(failure, m_subject, m_timeouts);
}

} // namespace core
