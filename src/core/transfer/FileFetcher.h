#pragma once

#include "core/settings/ProxySettings.h"
#include "core/settings/UpdaterConfig.h"
#include "core/transfer/ExpectedContent.h"
#include "core/transfer/FtpDownload.h"
#include "core/transfer/TdmDownload.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace core {

// One file to fetch over HTTP.
struct HttpFetch {
    QString url;
    QString fileName; // as the download window names it
    QString localPath;
    ProxySettings proxy;
    bool resumable = false;                                 // see TdmDownload::resumable
    qint64 maxBytes = DownloadLimit::kNone;                 // see TdmDownload::maxBytes
    std::optional<ExpectedContent> expected = std::nullopt; // see TdmDownload::expected
};

// How a file of the update travels.
enum class FetchRoute { Accelerator, Ftp, Http };

// One file of the update: its name on the server, the folder it goes to
// (ending with a separator), its HTTP address and FTP host, and the proxy.
// A resumable file arrives through a part that a failed transfer leaves for
// the next one (by HTTP and FTP; the accelerator always resumes). Every
// route stops the file at maxBytes (see DownloadLimit). A file that a
// signed publication lists must have the size and SHA-256 it lists: HTTP and
// FTP hash it as it arrives and never put a file that differs in place; the
// accelerator's file, which the accelerator puts in place itself, is read
// once it has arrived and removed when it differs. Every route stops it at
// the listed size too.
struct FileRequest {
    QString remoteName;
    QString folder;
    QString url;
    QString ftpHost;
    ProxySettings proxy;
    bool passive = false;
    bool resumable = false;
    qint64 maxBytes = DownloadLimit::kNone;
    std::optional<ExpectedContent> expected = std::nullopt;
};

// Runs the accelerator for one file: why it did not arrive, or nothing. It
// adds to received the bytes that came over the link. The request's maxBytes
// already holds the listed size of an expected file.
using AcceleratorRun =
    std::function<std::optional<QString>(const FileRequest& request, qint64& received)>;

// What shows a transfer while it runs: the window's download windows, the
// terminal's progress line, or nothing (this class itself). Each transfer is
// begun and then ended, whatever its outcome, also when beginning it
// failed; the events a beginning returns tell the view how it goes.
class TransferView {
public:
    virtual ~TransferView() = default;

    virtual HttpTransferEvents httpBegins(const HttpFetch&) { return {}; }
    virtual void httpEnds() {}
    virtual FtpTransferEvents ftpBegins(const FtpRequest&) { return {}; }
    virtual void ftpEnds() {}
    // How long "Conectado ao servidor" stays before an FTP download begins:
    // a window lets it be read, a terminal does not wait.
    virtual std::chrono::milliseconds ftpConnectedPause() const { return {}; }
};

// The update's transfers of one file over HTTP or FTP, through the proxy as
// given, shown by a view.
class FileFetcher {
public:
    FileFetcher(const UpdaterConfig& config, TransferView& view)
        : m_config(config)
        , m_view(view) {}

    // The catalogue goes by FTP when FTP is on, by the accelerator when it
    // is ticked and present, by HTTP otherwise; the modules go by the
    // accelerator first, then the same way.
    static FetchRoute catalogueRoute(bool ftp, bool accelerator);
    static FetchRoute moduleRoute(bool ftp, bool accelerator);

    // The accelerator is a program, which its owner runs.
    void setAccelerator(AcceleratorRun run) { m_accelerator = std::move(run); }
    // Fetches the file by the route. Why it did not arrive, or nothing: an
    // FTP retrieval that failed leaves the file absent without a text.
    std::optional<QString> fetch(FetchRoute route, const FileRequest& request);

    // The file is at localPath afterwards, or as it was. Throws Error.
    void http(const HttpFetch& fetch);
    // Throws Error when the session could not connect, log in or reach the
    // folder; a failed or cancelled retrieval is told in the result.
    FtpResult ftp(const FtpRequest& request);

    // The same, for the update: why the file did not arrive (an HTTP
    // failure in the download window's words), or nothing.
    std::optional<QString> fetchHttp(const HttpFetch& fetch);
    // Why the session could not connect or the retrieval failed, or nothing
    // (also when it was cancelled).
    std::optional<QString> fetchFtp(const FtpRequest& request);

    // The body bytes that its transfers received by every route, those of
    // failed transfers and of parts thrown away included: what came from the
    // network, as a part taken up again is not fetched twice.
    qint64 receivedBytes() const { return m_receivedBytes; }

private:
    std::optional<QString> byAccelerator(const FileRequest& request);

    const UpdaterConfig& m_config;
    TransferView& m_view;
    AcceleratorRun m_accelerator;
    qint64 m_receivedBytes = 0;
};

} // namespace core
