#include "core/transfer/TdmDownload.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/transfer/CurlTransfer.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/ProxyTarget.h"
#include "core/transfer/RangeStream.h"
#include "core/transfer/ResumablePart.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>
#include <cerrno>
#include <memory>

namespace core {
namespace {

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// With a validator, a request for the rest of a part: the server sends the
// rest only while the file is the version the part began with.
HeaderList requestHeaders(const QByteArray& ifRange = {}) {
    QList<QByteArray> headers = {"Accept: text/html, */*", "Cache-Control: no-store",
                                 "Content-Type: text/html"};
    if (!ifRange.isEmpty())
        headers << "If-Range: " + ifRange;
    curl_slist* list = nullptr;
    for (const QByteArray& header : headers) {
        curl_slist* longer = curl_slist_append(list, header.constData());
        if (!longer) {
            curl_slist_free_all(list);
            throw Error(QStringLiteral("Memória insuficiente para preparar o download"));
        }
        list = longer;
    }
    return HeaderList(list);
}

// Only a whole 200 answer is the file: a redirect is not followed, a 206
// holds a part that was never asked for, a 204 nothing. A part asked for
// (ranged) from offset comes as a 206 up to the end of the file.
void requireWholeFile(const CurlTransfer& transfer, qint64 offset = 0, bool ranged = false) {
    const long status = transfer.responseCode();
    if (status != (ranged ? 206 : 200))
        throw Error(httpStatusFailure(status, transfer.subject()));
    const qint64 announced = transfer.contentLength();
    if (announced >= 0 && announced != transfer.received())
        throw Error(QStringLiteral("O arquivo %1 chegou incompleto do servidor %2: %3 de %4 bytes")
                        .arg(transfer.subject().file, transfer.subject().host)
                        .arg(offset + transfer.received())
                        .arg(offset + announced));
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

QByteArray answeredValidator(const CurlTransfer& transfer) {
    return RemoteFile{-1, false, transfer.header("ETag"), transfer.header("Last-Modified")}
        .validator();
}

// The note of a part that a whole answer fills; nothing when the server gave
// no length or nothing that tells this version of the file from another, as
// then no later answer could be shown to continue it.
std::optional<PartNote> noteOfAnswer(const CurlTransfer& transfer, const QString& source) {
    const qint64 length = transfer.contentLength();
    const QByteArray validator = answeredValidator(transfer);
    if (length <= 0 || validator.isEmpty())
        return std::nullopt;
    return PartNote{source, length, QString::fromLatin1(validator), {}};
}

// The byte from which the part goes on: its length, when its note is of this
// address and of a file it holds only the beginning of; 0 otherwise.
qint64 resumeOffset(const ResumablePart& part, const QString& source) {
    const std::optional<PartNote>& note = part.note();
    if (!note || note->source != source || !note->ranges.isEmpty())
        return 0;
    return note->heldBytes(part.size());
}

// A 206 answer that continues the part: the rest of the noted file from
// byte `from`, of the version the note gives.
bool continuesPart(const CurlTransfer& transfer, const PartNote& note, qint64 from) {
    static const QRegularExpression contentRange(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch given =
        contentRange.match(QString::fromLatin1(transfer.header("Content-Range")));
    return given.hasMatch() && given.captured(1).toLongLong() == from &&
           given.captured(2).toLongLong() == note.length - 1 &&
           given.captured(3).toLongLong() == note.length &&
           transfer.contentLength() == note.length - from &&
           QString::fromLatin1(answeredValidator(transfer)) == note.validator;
}

// One request of a resuming transfer: the bytes of the part it goes on from
// (0 for the whole file) and the byte it asked from, a little before them;
// where its body goes in the part, and what its answer turned out to be.
struct PartAnswer {
    qint64 held = 0;
    qint64 from = 0;
    qint64 offset = 0;
    bool judged = false;
    // A range that continues the part.
    bool continued = false;
    // A range that does not.
    bool misfit = false;
    // Why the body was refused.
    QString refusal;
};

// Decides, before the first byte of the answer is kept, where its body goes:
// over the part's last bytes, which it must repeat, and on after them, or,
// for a whole answer, into the part emptied and noted afresh. False refuses
// the body.
bool takeAnswer(CurlTransfer& transfer, ResumablePart& part, const QString& source,
                PartAnswer& answer) {
    answer.judged = true;
    const long status = transfer.responseCode();
    if (answer.held > 0 && status == 206) {
        answer.misfit = !continuesPart(transfer, *part.note(), answer.from);
        answer.offset = answer.from;
        if (answer.misfit || !part.device().seek(answer.from))
            return false;
        answer.continued = true;
        transfer.compareFirst(answer.held - answer.from);
        return true;
    }
    if (status != 200) {
        answer.refusal = httpStatusFailure(status, transfer.subject());
        return false;
    }
    // The file changed since the part began, or the server ignored the
    // range: this answer begins the part again.
    answer.offset = 0;
    if (!part.restart(noteOfAnswer(transfer, source))) {
        answer.refusal = fileWriteFailure(part.target(), part.device());
        return false;
    }
    return true;
}

// Runs one request, its progress shown by events in bytes of the whole file:
// offset is where the body goes in the file, known once its answer has been
// judged. Adds the body bytes received to `received`.
CURLcode perform(CurlTransfer& transfer, const HttpTransferEvents& events, const qint64& offset,
                 qint64& received) {
    TransferSteps steps;
    steps.bodyBegins = [&](qint64 announced) {
        if (events.begin)
            events.begin(announced > 0 ? offset + announced : 0);
    };
    steps.received = [&](qint64 bytes) {
        if (events.progress)
            events.progress(offset + bytes);
    };
    steps.idle = events.idle;
    const auto counted = qScopeGuard([&] { received += transfer.received(); });
    return transfer.perform(steps);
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

    transfer.set(CURLOPT_URL, url.toUtf8().constData());
    transfer.set(CURLOPT_PROTOCOLS_STR, "http,https");
    transfer.set(CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; Atualizador VELT)");
    transfer.set(CURLOPT_FAILONERROR, 1L);
    transfer.limitFileTo(DownloadLimit(allowedBytes(maxBytes, expected)));

    if (const std::unique_ptr<ResumablePart> part = resumable ? ResumablePart::open(arq) : nullptr)
        fetchResuming(transfer, *part, PartNote::webSource(url));
    else
        fetchWhole(transfer, arq);
    if (events.end)
        events.end();
    return true;
}

void TdmDownload::fetchWhole(CurlTransfer& transfer, const QString& arq) {
    const HeaderList headers = requestHeaders();
    transfer.set(CURLOPT_HTTPHEADER, headers.get());
    PartFile file(arq);
    if (expected)
        file.expect(*expected);
    transfer.writeBodyTo(&file);
    const CURLcode code = perform(transfer, events, 0, m_received);
    if (code != CURLE_OK)
        throw Error(transfer.failureText(code));
    requireWholeFile(transfer);
    file.commit();
}

// Asks for the rest of the part, from a little before its end, when its
// note allows, else for the whole file. A server that cannot go on from the
// part (the range refused, answered with another part or version, or with
// bytes that are not the part's) is asked once more for the whole file. A
// file past its limit leaves no part.
void TdmDownload::fetchResuming(CurlTransfer& transfer, ResumablePart& part,
                                const QString& source) {
    if (expected)
        part.expect(*expected);
    transfer.writeBodyTo(&part);
    PartAnswer answer;
    answer.held = resumeOffset(part, source);
    answer.from = qMax<qint64>(answer.held - ResumablePart::kOverlap, 0);
    transfer.checkBodyWith([&] { return takeAnswer(transfer, part, source, answer); });
    for (;;) {
        const QByteArray validator = answer.held > 0 ? part.note()->validator.toLatin1() : "";
        const HeaderList headers = requestHeaders(validator);
        transfer.set(CURLOPT_HTTPHEADER, headers.get());
        transfer.set(CURLOPT_RANGE, answer.held > 0
                                        ? QByteArray::number(answer.from).append('-').constData()
                                        : nullptr);
        CURLcode code = perform(transfer, events, answer.offset, m_received);
        if (code == CURLE_OK && !answer.judged && !takeAnswer(transfer, part, source, answer))
            code = CURLE_WRITE_ERROR;
        const bool unsatisfiable =
            code == CURLE_HTTP_RETURNED_ERROR && transfer.responseCode() == 416;
        if (answer.held > 0 && (answer.misfit || unsatisfiable || transfer.differed())) {
            if (!part.restart(std::nullopt))
                throw Error(fileWriteFailure(part.target(), part.device()));
            answer = PartAnswer{};
            continue;
        }
        if (transfer.limitExceeded())
            part.forget();
        if (!answer.refusal.isEmpty())
            throw Error(answer.refusal);
        if (code != CURLE_OK)
            throw Error(transfer.failureText(code));
        break;
    }
    requireWholeFile(transfer, answer.offset, answer.continued);
    part.commit();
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

namespace {

const QString kFailurePrefix = QStringLiteral("ERRO : ");
const QString kUpdaterModule =
    QStringLiteral("\rUm erro ocorreu ao tentar atualizar o módulo de Atualizador.");
const QString kRunningCopy =
    QStringLiteral("\rVerifique se o módulo de Atualizador já está sendo executado !");

} // namespace

QString httpFailureText(const Error& failure) {
    QString text = kFailurePrefix + failure.message() + kUpdaterModule;
    if (dynamic_cast<const TargetInUse*>(&failure))
        text += kRunningCopy;
    return text;
}

QString withoutDownloadWindowWording(QString text) {
    return text.remove(kFailurePrefix).remove(kUpdaterModule).remove(kRunningCopy);
}

} // namespace core
