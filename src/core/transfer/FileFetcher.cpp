/*
 * Fetches one update file by the accelerator, FTP or HTTP and adds to m_receivedBytes what each
 * transfer took from the network. fetch copies the request into the chosen route's own request.
 * fetchHttp and fetchFtp turn thrown errors into a failure text, while scope guards in http and
 * ftp end the view and count the bytes on every exit. The accelerator's file is checked only after
 * it lands, and it is removed when it differs.
 */
#include "core/transfer/FileFetcher.h"

#include "core/support/Error.h"
#include "core/support/Sha256.h"
#include "core/transfer/ContentCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace core {

FetchRoute FileFetcher::catalogueRoute(bool ftp, bool accelerator) {
    if (ftp)
        return FetchRoute::Ftp;
    return accelerator ? FetchRoute::Accelerator : FetchRoute::Http;
}

// Unlike catalogueRoute, the accelerator outranks FTP here: moduleRoute(true, true) gives
// Accelerator, while catalogueRoute(true, true) gives Ftp.
FetchRoute FileFetcher::moduleRoute(bool ftp, bool accelerator) {
    if (accelerator)
        return FetchRoute::Accelerator;
    return ftp ? FetchRoute::Ftp : FetchRoute::Http;
}

std::optional<QString> FileFetcher::fetch(FetchRoute route, const FileRequest& request) {
    switch (route) {
    case FetchRoute::Accelerator:
        return byAccelerator(request);
    case FetchRoute::Ftp:
        return fetchFtp({request.remoteName, request.folder, request.ftpHost, request.proxy,
                         request.passive, request.resumable, request.maxBytes, request.expected});
    case FetchRoute::Http:
        break;
    }
    // The local path is the folder plus the remote name as given, not lower-cased as the
    // accelerator names it.
    return fetchHttp({request.url, request.remoteName, request.folder + request.remoteName,
                      request.proxy, request.resumable, request.maxBytes, request.expected});
}

// The accelerator writes the file itself, in ranges on several connections at
// once, and puts it in place: its bytes can only be hashed once it has
// arrived, in one read of the file, the one route where a second read cannot
// be spared.
std::optional<QString> FileFetcher::byAccelerator(const FileRequest& request) {
    FileRequest limited = request;
    // The accelerator gets the smaller of the caller's limit and the listed size, so it stops at
    // what the publication lists.
    limited.maxBytes = allowedBytes(request.maxBytes, request.expected);
    qint64 received = 0;
    {
        // The guard runs when this inner scope closes, so the bytes count even when the
        // accelerator returns a failure.
        const auto counted = qScopeGuard([&] { m_receivedBytes += received; });
        if (std::optional<QString> failure = m_accelerator(limited, received))
            return failure;
    }
    if (!request.expected)
        return std::nullopt;
    // Named as the accelerator names it.
    const QString name = request.remoteName.trimmed().toLower();
    const QString target = QDir(request.folder).filePath(name);
    QFile file(target);
    QString mismatch;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                            .arg(QDir::toNativeSeparators(target), file.errorString()));
        // A wrong size skips hashing; only a file of the listed size is read through for its
        // SHA-256.
        if (const qint64 size = file.size(); size != request.expected->size)
            mismatch = contentMismatch(name, size, *request.expected);
        else if (Sha256::ofDevice(file, target) != request.expected->sha256)
            mismatch = contentMismatch(name, size, *request.expected);
    } catch (const Error& error) {
        mismatch = error.message();
    }
    file.close();
    if (mismatch.isEmpty())
        return std::nullopt;
    // A file that fails either check, or cannot be opened, is removed and the reason returned.
    QFile::remove(target);
    return mismatch;
}

void FileFetcher::http(const HttpFetch& fetch) {
    TdmDownload dm;
    dm.proxy = fetch.proxy;
    dm.resumable = fetch.resumable;
    dm.maxBytes = fetch.maxBytes;
    dm.expected = fetch.expected;
    // Guards run in reverse order: the view ends first, then the received bytes are added, also
    // when DownloadHTTP throws.
    const auto counted = qScopeGuard([&] { m_receivedBytes += dm.received(); });
    const auto ended = qScopeGuard([this] { m_view.httpEnds(); });
    dm.events = m_view.httpBegins(fetch);
    dm.DownloadHTTP(fetch.url, fetch.localPath);
}

FtpResult FileFetcher::ftp(const FtpRequest& request) {
    // Declared first, this guard runs last, so the view ends even when ftpBegins or the
    // FtpDownload constructor throws.
    const auto ended = qScopeGuard([this] { m_view.ftpEnds(); });
    FtpDownload download(m_config, m_view.ftpBegins(request));
    download.connectedPause = m_view.ftpConnectedPause();
    const auto counted = qScopeGuard([&] { m_receivedBytes += download.received(); });
    return download.run(request);
}

// A failure that is not ours is a failed transfer all the same: the run goes
// on with the next file.
std::optional<QString> FileFetcher::fetchHttp(const HttpFetch& fetch) {
    try {
        http(fetch);
    } catch (const Error& error) {
        return httpFailureText(error);
    } catch (const std::exception& error) {
        return errorMessage(error);
    }
    return std::nullopt;
}

std::optional<QString> FileFetcher::fetchFtp(const FtpRequest& request) {
    try {
        // A Cancelled outcome yields no text; only Failed returns one.
        if (const FtpResult result = ftp(request); result.outcome == FtpOutcome::Failed)
            return result.failure;
    } catch (const std::exception& error) {
        return errorMessage(error);
    }
    return std::nullopt;
}

} // namespace core
