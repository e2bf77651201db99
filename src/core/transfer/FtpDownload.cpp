#include "core/transfer/FtpDownload.h"

#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/transfer/CurlTrace.h"
#include "core/transfer/CurlTransfer.h"
#include "core/transfer/FtpProgress.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/ResumablePart.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

namespace core {

struct FtpDownload::Locations {
    FtpSite site;
    QString local;  // CAMINHO + ARQUIVO
    QString old;    // where the previous local copy goes
    QString remote; // ARQUIVO lower-cased
    QString folder; // the archive folder on the server
    QByteArray folderUrl;
    QByteArray fileUrl;
};

namespace {

// The remote name comes from the catalogue: it must not lead the local path
// out of CAMINHO.
void requirePlainFileName(const QString& name) {
    if (!isPlainFileName(name))
        throw Error(QStringLiteral("Nome de arquivo inválido para o download: '%1'").arg(name));
}

// The server could not be reached at all, which a proxy may get round; a
// server that answered and refused is not asked again through the proxy.
bool unreachable(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return true;
    default:
        return false;
    }
}

// Logs in and changes to the archive folder.
CURLcode logIn(CurlTransfer& session, const std::function<void()>& idle) {
    session.set(CURLOPT_NOBODY, 1L);
    return session.perform(TransferSteps{{}, {}, idle, {}});
}

void traceRoute(const QString& text) {
    qCDebug(transferTrace).noquote().nospace() << "FTP * " << text;
}

// The file as the server told of it in the last size request (SIZE and
// MDTM), as a part's note gives it; nothing when it did not tell both.
std::optional<PartNote> remoteFile(const CurlTransfer& session, const QByteArray& fileUrl,
                                   qint64 size) {
    curl_off_t time = -1;
    curl_easy_getinfo(session.handle(), CURLINFO_FILETIME_T, &time);
    if (size <= 0 || time < 0)
        return std::nullopt;
    const QString stamp =
        QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString(QStringLiteral("yyyyMMddhhmmss"));
    return PartNote{QString::fromLatin1(fileUrl), size, QStringLiteral("MDTM ") + stamp, {}};
}

// The byte from which the part goes on: its end, when its note is of the
// same file in the same version as the server has now. Otherwise the part
// begins again, noted by what the server told.
qint64 resumeFrom(ResumablePart& part, const std::optional<PartNote>& remote) {
    const std::optional<PartNote>& note = part.note();
    if (remote && note && note->ranges.isEmpty() && note->sameFile(*remote)) {
        if (const qint64 held = note->heldBytes(part.size()); held > 0)
            return held;
    }
    if (!part.restart(remote))
        throw Error(fileWriteFailure(part.target(), part.device()));
    return 0;
}

// Retrieves the file from byte `from` on (REST) into file, where it goes at
// that byte, comparing its first `compared` bytes with those the file holds;
// the progress is told in bytes of the whole file. Adds the bytes received
// to `received`.
CURLcode retrieveFrom(CurlTransfer& session, DownloadFile& file, qint64 from, qint64 compared,
                      quint32 bytesToTransfer, const FtpTransferEvents& events, qint64& received) {
    if (!file.device().seek(from))
        throw Error(fileWriteFailure(file.target(), file.device()));
    session.set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(from));
    session.compareFirst(compared);
    session.writeBodyTo(&file);
    TransferSteps steps;
    steps.bodyBegins = [&](qint64 announced) {
        if (events.workBegin)
            events.workBegin(ftpBarMaximum(announced > 0 ? from + announced : 0, bytesToTransfer));
    };
    steps.received = [&](qint64 bytes) {
        if (events.work)
            events.work(from + bytes);
    };
    steps.idle = events.idle;
    steps.abortRequested = events.cancelRequested;
    const CURLcode code = session.perform(steps);
    received += session.received();
    session.writeBodyTo(nullptr);
    session.set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
    return code;
}

// Answers of a server that cannot go on from a byte (no REST).
bool resumeRefused(CURLcode code) {
    return code == CURLE_FTP_COULDNT_USE_REST || code == CURLE_BAD_DOWNLOAD_RESUME ||
           code == CURLE_RANGE_ERROR;
}

} // namespace

FtpSite ftpSiteFor(const QString& host, const UpdaterConfig& config) {
    // Host names are not case-sensitive, and callers lower-case them.
    if (host.compare(config.secondaryServer.ftpHost, Qt::CaseInsensitive) == 0)
        return {QStringLiteral("/contabilidade/"), config.secondaryFtpAccount};
    return {QStringLiteral("/Web/contabilidade/"), config.primaryFtpAccount};
}

FtpDownload::FtpDownload(UpdaterConfig config, FtpTransferEvents events)
    : m_config(std::move(config))
    , m_events(std::move(events)) {}

FtpResult FtpDownload::run(const FtpRequest& request) {
    const Locations where = locate(request);
    // A port text that is not a port fails here, with or without a server.
    if (!request.proxy.port.trimmed().isEmpty())
        proxyPort(request.proxy.port);
    const std::optional<ProxyTarget> proxy = proxyTarget(request.proxy);

    FtpResult result;
    {
        const std::unique_ptr<CurlTransfer> session = connect(request, where, proxy, result);
        try {
            result.outcome = fetch(*session, where, request);
        } catch (const Error& error) {
            result.outcome = FtpOutcome::Failed;
            result.failure = error.message();
        }
        if (result.outcome == FtpOutcome::Cancelled)
            notify(m_events.cancelled);
        notify(m_events.status, QStringLiteral("Desconectando."));
    }
    notify(m_events.disconnected);
    return result;
}

FtpDownload::Locations FtpDownload::locate(const FtpRequest& request) const {
    Locations where;
    where.site = ftpSiteFor(request.FTP_SERVER, m_config);
    where.local = QString(request.CAMINHO + request.ARQUIVO).trimmed();
    where.old = where.local + QStringLiteral("_old");
    where.remote = request.ARQUIVO.toLower();
    requirePlainFileName(where.remote);
    where.folder = (where.site.baseFolder + QStringLiteral("velt8zip/")).toLower();
    // "%2F" makes the folder absolute; one CWD changes to it.
    where.folderUrl = "ftp://" + request.FTP_SERVER.toUtf8() + "/%2F" +
                      QUrl::toPercentEncoding(where.folder.mid(1), "/");
    where.fileUrl = where.folderUrl + QUrl::toPercentEncoding(where.remote);
    return where;
}

// Directly first; through the proxy's tunnel only when the server cannot be
// reached directly, since many proxies refuse CONNECT to the FTP port.
std::unique_ptr<CurlTransfer> FtpDownload::connect(const FtpRequest& request,
                                                   const Locations& where,
                                                   const std::optional<ProxyTarget>& proxy,
                                                   FtpResult& result) const {
    const QString& host = request.FTP_SERVER;
    notify(m_events.status, QStringLiteral("Conectando a %1.").arg(host));
    std::unique_ptr<CurlTransfer> session = open(request, where, nullptr);
    const CURLcode direct = logIn(*session, m_events.idle);
    if (direct == CURLE_OK) {
        result.route = FtpRoute::Direct;
        traceRoute(QStringLiteral("conexão direta com %1").arg(host));
        notify(m_events.status, QStringLiteral("Conectado a %1 (conexão direta).").arg(host));
        return session;
    }
    if (!proxy || !unreachable(direct))
        throw Error(session->failureText(direct));

    const QString directFailure = session->failureText(direct);
    const QString proxyName = proxy->displayName();
    traceRoute(
        QStringLiteral("sem conexão direta com %1; túnel pelo proxy %2").arg(host, proxyName));
    notify(m_events.status, QStringLiteral("Sem conexão direta com %1; conectando pelo proxy %2.")
                                .arg(host, proxyName));
    session = open(request, where, &*proxy);
    const CURLcode tunnelled = logIn(*session, m_events.idle);
    if (tunnelled != CURLE_OK)
        throw Error(directFailure + QStringLiteral(" (conexão direta). ") +
                    session->failureText(tunnelled));
    result.route = FtpRoute::ThroughProxy;
    notify(m_events.status, QStringLiteral("Conectado a %1 pelo proxy %2.").arg(host, proxyName));
    return session;
}

// A session with the host's account, in the transfer mode asked for, direct
// or through the proxy's tunnel.
std::unique_ptr<CurlTransfer> FtpDownload::open(const FtpRequest& request, const Locations& where,
                                                const ProxyTarget* proxy) const {
    auto session = std::make_unique<CurlTransfer>("FTP", timeouts);
    if (proxy)
        session->useProxy(*proxy, request.proxy, true);
    session->describe({true, request.FTP_SERVER, where.folder, where.remote, {}});
    session->set(CURLOPT_PROTOCOLS_STR, "ftp");
    session->set(CURLOPT_USERNAME, where.site.account.user.toUtf8().constData());
    session->set(CURLOPT_PASSWORD, where.site.account.password.toUtf8().constData());
    session->set(CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    session->set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    session->set(CURLOPT_URL, where.folderUrl.constData());
    // A proxy port forces passive mode; an active data connection cannot
    // come back through a tunnel.
    const bool passive = request.passive || proxy || !request.proxy.port.trimmed().isEmpty();
    if (!passive)
        session->set(CURLOPT_FTPPORT, "-");
    return session;
}

FtpOutcome FtpDownload::fetch(CurlTransfer& session, const Locations& where,
                              const FtpRequest& request) {
    notify(m_events.firstLine, QStringLiteral("Conectado ao servidor"));
    pause();
    notify(m_events.firstLine, QStringLiteral("Fazendo o download da atualização..."));

    const qint64 size = askSize(session, where);
    notify(m_events.secondLine, QStringLiteral("Tamanho do arquivo %1 %2 byte(s)")
                                    .arg(where.remote, QString::number(size)));
    const qint64 lastSize = askSize(session, where);

    const bool whole =
        retrieve(session, where, lastSize, remoteFile(session, where.fileUrl, lastSize), request);
    const bool cancelled = m_events.cancelRequested && m_events.cancelRequested();
    return whole && !cancelled ? FtpOutcome::Completed : FtpOutcome::Cancelled;
}

// The size by the SIZE command, -1 when the server does not tell it.
qint64 FtpDownload::askSize(CurlTransfer& session, const Locations& where) const {
    session.set(CURLOPT_URL, where.fileUrl.constData());
    session.set(CURLOPT_NOBODY, 1L);
    // The time (MDTM) tells, with the size, whether a part is of this file.
    session.set(CURLOPT_FILETIME, 1L);
    // The size request's made-up header lines are not the file.
    session.writeBodyTo(nullptr);
    const CURLcode code = session.perform(TransferSteps{{}, {}, m_events.idle, {}});
    session.set(CURLOPT_FILETIME, 0L);
    return code == CURLE_OK ? session.contentLength() : -1;
}

bool FtpDownload::retrieve(CurlTransfer& session, const Locations& where, qint64 size,
                           const std::optional<PartNote>& remote, const FtpRequest& request) {
    const std::unique_ptr<ResumablePart> part =
        request.resumable ? ResumablePart::open(where.local) : nullptr;
    std::optional<PartFile> plain;
    if (!part)
        plain.emplace(where.local);
    DownloadFile& file = part ? static_cast<DownloadFile&>(*part) : *plain;
    if (request.expected)
        file.expect(*request.expected);
    // A size the server told is judged before a byte is asked for.
    DownloadLimit limit(allowedBytes(request.maxBytes, request.expected));
    limit.measure(where.local, file.device().size());
    if (size > limit.end()) {
        if (part)
            part->forget();
        throw Error(limit.refusal(size, true));
    }
    session.limitFileTo(limit);
    session.set(CURLOPT_URL, where.fileUrl.constData());
    session.set(CURLOPT_NOBODY, 0L);

    const auto bytesToTransfer = static_cast<quint32>(size);
    const qint64 held = part ? resumeFrom(*part, remote) : 0;
    const qint64 from = qMax<qint64>(held - ResumablePart::kOverlap, 0);
    CURLcode code =
        retrieveFrom(session, file, from, held - from, bytesToTransfer, m_events, m_received);
    if (held > 0 && (resumeRefused(code) || session.differed())) {
        if (!part->restart(remote))
            throw Error(fileWriteFailure(where.local, file.device()));
        code = retrieveFrom(session, file, 0, 0, bytesToTransfer, m_events, m_received);
    }

    if (code == CURLE_ABORTED_BY_CALLBACK)
        return false;
    if (session.limitExceeded() && part)
        part->forget();
    if (code != CURLE_OK)
        throw Error(session.failureText(code));
    // A part taken up again must end at the length the server gave; one that
    // does not holds bytes of no version of the file, and goes.
    if (part && part->note() && part->size() != part->note()->length) {
        const QString failure =
            QStringLiteral("O arquivo %1 chegou do servidor FTP %2 com %3 bytes, e não os %4 "
                           "anunciados")
                .arg(where.remote, session.subject().host)
                .arg(part->size())
                .arg(part->note()->length);
        part->forget();
        throw Error(failure);
    }
    // Only now that the new file is complete, and what the publication
    // lists, does the previous copy go to "_old", replacing an older one: a
    // transfer that fails or is killed leaves both where they were.
    file.verify();
    QFile::remove(where.old);
    QFile::rename(where.local, where.old);
    file.commit();
    notify(m_events.workEnd);
    return true;
}

void FtpDownload::pause() const {
    const QDeadlineTimer deadline(connectedPause);
    while (!deadline.hasExpired()) {
        notify(m_events.idle);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, deadline.remainingTime())));
    }
}

} // namespace core
