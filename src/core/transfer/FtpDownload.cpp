#include "core/transfer/FtpDownload.h"

#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/support/TextConversion.h"
#include "core/transfer/CurlTransfer.h"
#include "core/transfer/FtpProgress.h"
#include "core/transfer/PartFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

namespace core {

struct FtpDownload::Locations {
    QString local;  // CAMINHO + ARQUIVO
    QString old;    // where the previous local copy waits
    QString remote; // ARQUIVO lower-cased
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

} // namespace

FtpSite ftpSiteFor(const QString& host, const UpdaterConfig& config) {
    if (host == config.secondaryServer.ftpHost)
        return {QStringLiteral("/contabilidade/"), config.secondaryFtpAccount};
    return {QStringLiteral("/Web/contabilidade/"), config.primaryFtpAccount};
}

FtpDownload::FtpDownload(UpdaterConfig config, FtpTransferEvents events)
    : m_config(std::move(config))
    , m_events(std::move(events)) {}

FtpResult FtpDownload::run(const FtpRequest& request) {
    Locations where;
    where.local = QString(request.CAMINHO + request.ARQUIVO).trimmed();
    where.old = where.local + QStringLiteral("_old");
    where.remote = request.ARQUIVO.toLower();
    requirePlainFileName(where.remote);

    FtpResult result;
    {
        CurlTransfer session("FTP", timeouts);
        prepare(session, request, where);
        notify(m_events.status, QStringLiteral("Conectando a %1.").arg(request.FTP_SERVER));
        connect(session, where);
        notify(m_events.status, QStringLiteral("Conectado."));

        QFile::remove(where.old);
        QFile::rename(where.local, where.old);
        try {
            result = fetch(session, where);
        } catch (const Error& error) {
            result = {FtpOutcome::Failed, error.message()};
        }
        if (result.outcome == FtpOutcome::Cancelled)
            notify(m_events.cancelled);
        // A move never replaces a file: a completed download stays.
        if (result.outcome != FtpOutcome::Completed)
            QFile::rename(where.old, where.local);
        notify(m_events.status, QStringLiteral("Desconectando."));
    }
    notify(m_events.disconnected);
    return result;
}

// Proxy, account, folder and mode of the session; where gets its addresses.
void FtpDownload::prepare(CurlTransfer& session, const FtpRequest& request,
                          Locations& where) const {
    bool passive = request.passive;
    // A port text that is not a whole number fails here, with or without a
    // server; an active data connection cannot come back through a proxy.
    if (!request.proxy.port.trimmed().isEmpty()) {
        toInteger(request.proxy.port);
        passive = true;
    }
    if (session.useProxy(request.proxy, true))
        passive = true;

    const FtpSite site = ftpSiteFor(request.FTP_SERVER, m_config);
    const QString folder = (site.baseFolder + QStringLiteral("velt8zip/")).toLower();
    // "%2F" makes the folder absolute; one CWD changes to it.
    where.folderUrl = "ftp://" + request.FTP_SERVER.toUtf8() + "/%2F" +
                      QUrl::toPercentEncoding(folder.mid(1), "/");
    where.fileUrl = where.folderUrl + QUrl::toPercentEncoding(where.remote);

    CURL* curl = session.handle();
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, site.account.user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, site.account.password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    if (!passive)
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
}

void FtpDownload::connect(CurlTransfer& session, const Locations& where) const {
    curl_easy_setopt(session.handle(), CURLOPT_URL, where.folderUrl.constData());
    curl_easy_setopt(session.handle(), CURLOPT_NOBODY, 1L);
    const CURLcode code = session.perform(TransferSteps{{}, {}, m_events.idle, {}});
    if (code != CURLE_OK)
        throw Error(session.failureText(code));
}

FtpResult FtpDownload::fetch(CurlTransfer& session, const Locations& where) const {
    notify(m_events.firstLine, QStringLiteral("Conectado ao servidor"));
    pause();
    notify(m_events.firstLine, QStringLiteral("Fazendo o download da atualização..."));
    QFile::remove(where.local);

    const qint64 size = askSize(session, where);
    notify(m_events.secondLine, QStringLiteral("Tamanho do arquivo %1 %2 byte(s)")
                                    .arg(where.remote, QString::number(size)));
    const auto bytesToTransfer = static_cast<quint32>(askSize(session, where));

    const bool whole = retrieve(session, where, bytesToTransfer);
    const bool cancelled = m_events.cancelRequested && m_events.cancelRequested();
    return {whole && !cancelled ? FtpOutcome::Completed : FtpOutcome::Cancelled, {}};
}

// The size by the SIZE command, -1 when the server does not tell it.
qint64 FtpDownload::askSize(CurlTransfer& session, const Locations& where) const {
    curl_easy_setopt(session.handle(), CURLOPT_URL, where.fileUrl.constData());
    curl_easy_setopt(session.handle(), CURLOPT_NOBODY, 1L);
    // The size request's made-up header lines are not the file.
    session.writeBodyTo(nullptr);
    const CURLcode code = session.perform(TransferSteps{{}, {}, m_events.idle, {}});
    return code == CURLE_OK ? session.contentLength() : -1;
}

bool FtpDownload::retrieve(CurlTransfer& session, const Locations& where,
                           quint32 bytesToTransfer) const {
    PartFile file(where.local);
    curl_easy_setopt(session.handle(), CURLOPT_URL, where.fileUrl.constData());
    curl_easy_setopt(session.handle(), CURLOPT_NOBODY, 0L);
    session.writeBodyTo(&file.device());

    TransferSteps steps;
    steps.bodyBegins = [&](qint64 announced) {
        notify(m_events.workBegin, ftpBarMaximum(announced, bytesToTransfer));
    };
    steps.received = m_events.work;
    steps.idle = m_events.idle;
    steps.abortRequested = m_events.cancelRequested;
    const CURLcode code = session.perform(steps);
    session.writeBodyTo(nullptr);

    if (code == CURLE_ABORTED_BY_CALLBACK)
        return false;
    if (code != CURLE_OK)
        throw Error(session.failureText(code));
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
