/*
 * Fetches a file over HTTP with curl. probeFile sends a HEAD request to learn the length, range
 * support and validators. Each RangeStream sets up its CurlTransfer once in the constructor, and
 * prepareAttempt must run before every attempt to point it at the bytes still missing. curl then
 * hands body chunks to writeBody and take. take runs checkAnswer once per attempt, compares any
 * resent overlap with the disk and writes new bytes with pwrite at their file offset. finish then
 * turns the curl code, plus any verdict reject already stored in m_state and m_failure, into the
 * State the caller acts on.
 */
#include "core/transfer/RangeStream.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/transfer/ProxyTarget.h"
#include "core/transfer/ResumablePart.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace core {
namespace {

constexpr char kTraceLabel[] = "HTTP faixa";
constexpr char kUserAgent[] = "Mozilla/5.0 (compatible; Acelerador VELT)";

// Failures after which the same request may well succeed.
bool interrupted(CURLcode code) {
    switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_CONNECT:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

// 0, or the system's error number.
int writeAt(int fd, const char* data, qint64 bytes, qint64 offset) {
    // pwrite may write fewer bytes than asked, so the loop goes on from the advanced offset. EINTR
    // is retried, and a zero return becomes EIO so the loop cannot spin forever.
    while (bytes > 0) {
        const ssize_t done = ::pwrite(fd, data, static_cast<size_t>(bytes), offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done < 0 ? errno : EIO;
        data += done;
        bytes -= done;
        offset += done;
    }
    return 0;
}

// Both known and different: the file is no longer the one first seen.
bool differs(const QByteArray& known, const QByteArray& answered) {
    // An empty side means the server did not say, which is not taken as a change.
    return !known.isEmpty() && !answered.isEmpty() && known != answered;
}

// A quoted ETag without the weak mark W/.
bool isStrongEtag(const QByteArray& etag) {
    // A weak tag such as W/"x" starts with W, so it fails the quote test.
    return etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"');
}

// A value that may go back to the server in a header of its own.
bool fitsInHeader(const QByteArray& value) {
    // A CR or LF would end the If-Range header line early, so such a value is never sent back.
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

QString changedFile() {
    return QStringLiteral("O arquivo mudou no servidor durante o download");
}

void prepareRequest(CurlTransfer& transfer, const StreamSource& source) {
    // A blank proxy server yields no target, and the request connects directly.
    if (const std::optional<ProxyTarget> target = proxyTarget(source.proxy))
        transfer.useProxy(*target, source.proxy, false);
    transfer.describe(httpSubject(source.url));
    transfer.set(CURLOPT_URL, source.url.toUtf8().constData());
    transfer.set(CURLOPT_PROTOCOLS_STR, "http,https");
    transfer.set(CURLOPT_HTTPHEADER, source.headers);
    transfer.set(CURLOPT_USERAGENT, kUserAgent);
    // One connection per stream: HTTP/2 would carry them all on one.
    transfer.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
}

} // namespace

// A strong ETag with a bad character falls through to Last-Modified. A Last-Modified with one
// gives an empty validator, and an empty validator disables ranges.
QByteArray RemoteFile::validator() const {
    if (isStrongEtag(etag) && fitsInHeader(etag))
        return etag;
    return fitsInHeader(lastModified) ? lastModified : QByteArray();
}

RemoteFile probeFile(const StreamSource& source) {
    CurlTransfer transfer(kTraceLabel, source.timeouts);
    prepareRequest(transfer, source);
    transfer.set(CURLOPT_NOBODY, 1L);
    const CURLcode code = transfer.perform({});
    if (code != CURLE_OK)
        throw Error(transfer.failureText(code));
    RemoteFile file;
    // Servers that refuse HEAD still serve the file; the GET tells.
    if (transfer.responseCode() != 200)
        return file;
    file.length = transfer.contentLength();
    file.acceptsRanges =
        transfer.header("Accept-Ranges").compare("bytes", Qt::CaseInsensitive) == 0;
    file.etag = transfer.header("ETag");
    file.lastModified = transfer.header("Last-Modified");
    return file;
}

RangeStream::RangeStream(const StreamSource& source, int fd, qint64 first, qint64 last,
                         qint64 written, bool ranged)
    : m_source(source)
    , m_transfer(kTraceLabel, source.timeouts)
    , m_fd(fd)
    , m_first(first)
    , m_last(last)
    , m_ranged(ranged)
    , m_written(ranged ? written : 0) {
    prepareRequest(m_transfer, source);
    if (ranged)
        m_transfer.set(CURLOPT_HTTPHEADER, source.rangedHeaders);
    // HTTP error statuses end the transfer as a curl error that interrupted() does not list, so
    // they are never retried.
    m_transfer.set(CURLOPT_FAILONERROR, 1L);
    m_transfer.set(CURLOPT_WRITEFUNCTION, writeBody);
    m_transfer.set(CURLOPT_WRITEDATA, this);
    // Stores this on the handle so that of() can find the stream from a finished multi-handle
    // message.
    m_transfer.set(CURLOPT_PRIVATE, this);
}

RangeStream* RangeStream::of(CURL* handle) {
    char* stream = nullptr;
    curl_easy_getinfo(handle, CURLINFO_PRIVATE, &stream);
    return reinterpret_cast<RangeStream*>(stream);
}

void RangeStream::prepareAttempt() {
    if (!m_ranged)
        m_written = 0;
    // Resumes kOverlap bytes before the first unwritten byte, so the server's resent bytes can be
    // checked against the disk in take. A written count below kOverlap starts at m_first.
    m_at = m_first + qMax<qint64>(m_written - ResumablePart::kOverlap, 0);
    m_answerChecked = false;
    m_state = State::Running;
    m_failure.clear();
    if (m_ranged) {
        // For example, m_at 4096 and m_last 8191 give the range 4096-8191.
        const QByteArray range = QByteArray::number(m_at) + '-' + QByteArray::number(m_last);
        m_transfer.set(CURLOPT_RANGE, range.constData());
    }
}

RangeStream::State RangeStream::finish(CURLcode code, int allowedFailures) {
    // A state other than Running was set by reject inside take or checkAnswer, which also aborted
    // the transfer. That verdict outranks the curl code.
    if (m_state != State::Running)
        return m_state;
    if (code == CURLE_OK) {
        // An empty body never called take, so the answer is checked here.
        if (!m_answerChecked && !checkAnswer())
            return m_state;
        if (complete())
            return m_state = State::Done;
        m_failure =
            QStringLiteral("A conexão com o servidor foi interrompida antes do fim do arquivo");
    } else {
        m_failure = m_transfer.failureText(code);
        if (!interrupted(code))
            return m_state = State::Failed;
    }
    // m_failures is compared before it is incremented. With allowedFailures 5, five retries happen
    // and the sixth failure ends as Failed.
    if (m_failures >= allowedFailures)
        return m_state = State::Failed;
    ++m_failures;
    return m_state = State::Retry;
}

size_t RangeStream::writeBody(char* data, size_t size, size_t count, void* self) {
    const size_t bytes = size * count;
    // Returning anything but bytes makes curl abort the transfer with a write error.
    return static_cast<RangeStream*>(self)->take(data, static_cast<qint64>(bytes)) ? bytes : 0;
}

bool RangeStream::take(const char* data, qint64 bytes) {
    if (!m_answerChecked && !checkAnswer())
        return false;
    // Bytes below held() are already on disk and are only compared. For example, held 5000, m_at
    // 4000 and a 1500-byte chunk give 1000 compared and 500 written at offset 5000.
    if (const qint64 compared = qMin(bytes, held() - m_at); compared > 0) {
        if (!compare(data, compared))
            return reject(State::Changed,
                          QStringLiteral("O servidor enviou o arquivo com dados que não são os "
                                         "já baixados"));
        m_at += compared;
        m_received += compared;
        data += compared;
        bytes -= compared;
    }
    // With an unknown length (m_last -1), there is no upper bound here.
    if (m_last >= 0 && m_at + bytes > m_last + 1)
        return reject(State::Failed,
                      QStringLiteral("O servidor enviou mais dados do que anunciou"));
    // The limit's end minus m_at is the number of bytes that may still be written.
    if (bytes > m_source.limit.end() - m_at)
        return reject(State::TooLarge, m_source.limit.refusal(m_at + bytes, false));
    if (const int error = writeAt(m_fd, data, bytes, m_at); error != 0)
        return reject(State::Failed, QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                         .arg(m_source.target, systemErrorReason(error)));
    m_at += bytes;
    // m_written moves only with new bytes, so held() never counts the overlap twice.
    m_written = m_at - m_first;
    m_received += bytes;
    return true;
}

// Whether the file holds data at m_at: the bytes written before, repeated.
bool RangeStream::compare(const char* data, qint64 bytes) {
    QByteArray onDisk(bytes, Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t got =
            ::pread(m_fd, onDisk.data() + done, static_cast<size_t>(bytes - done), m_at + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return onDisk == QByteArrayView(data, bytes);
}

bool RangeStream::checkAnswer() {
    m_answerChecked = true;
    const long status = m_transfer.responseCode();
    const qint64 announced = m_transfer.contentLength();
    const RemoteFile& known = m_source.file;
    // Only the validators come from the answer; the length and range support are left unset.
    const RemoteFile answered{-1, false, m_transfer.header("ETag"),
                              m_transfer.header("Last-Modified")};
    const bool changed =
        differs(known.etag, answered.etag) || differs(known.lastModified, answered.lastModified);
    // Asked with If-Range, a server answers the whole file when the file has
    // changed; one that ignores ranges does so with the same file.
    if (m_ranged && status == 200)
        return changed ? reject(State::Changed, changedFile())
                       : reject(State::Fallback,
                                QStringLiteral("O servidor ignorou o pedido de uma parte"));
    // This also catches a 206 reply to a whole-file request.
    if (status != (m_ranged ? 206 : 200))
        return reject(
            State::Failed,
            QStringLiteral("O servidor não entregou o arquivo (resposta HTTP %1)").arg(status));
    if (changed)
        return reject(State::Changed, changedFile());

    if (!m_ranged) {
        if (known.length >= 0 && announced >= 0 && announced != known.length)
            return reject(State::Changed, changedFile());
        if (announced > m_source.limit.end())
            return reject(State::TooLarge, m_source.limit.refusal(announced, true));
        // Fixing m_last lets take bound the body and lets complete() see a short one.
        if (announced >= 0)
            m_last = announced - 1;
        return true;
    }
    // A part is known to be of the same file only when it carries the
    // validator the file was split by; otherwise one stream fetches it whole.
    if (answered.validator() != known.validator())
        return reject(State::Fallback,
                      QStringLiteral("O servidor não confirmou que a parte é do mesmo arquivo"));
    // An unknown total such as "*" does not match, and the answer then fails below.
    static const QRegularExpression contentRange(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch given =
        contentRange.match(QString::fromLatin1(m_transfer.header("Content-Range")));
    if (given.hasMatch() && given.captured(3).toLongLong() != known.length)
        return reject(State::Changed, changedFile());
    // The answer must cover exactly the range asked for. For 4096-8191, a Content-Length given
    // must be 4096.
    if (!given.hasMatch() || given.captured(1).toLongLong() != m_at ||
        given.captured(2).toLongLong() != m_last ||
        (announced >= 0 && announced != m_last - m_at + 1))
        return reject(State::Failed,
                      QStringLiteral("O servidor não entregou a parte pedida do arquivo "
                                     "(bytes %1-%2)")
                          .arg(m_at)
                          .arg(m_last));
    return true;
}

// reject always returns false, so callers can return it directly.
bool RangeStream::reject(State state, const QString& failure) {
    m_state = state;
    m_failure = failure;
    return false;
}

bool RangeStream::complete() const {
    // With an unknown length, any clean end counts as complete. Otherwise all bytes must be held:
    // for example, first 0 and last 999 need written 1000.
    return m_last < 0 || held() == m_last + 1;
}

} // namespace core
