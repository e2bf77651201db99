#pragma once

#include "core/settings/ProxySettings.h"
#include "core/settings/UpdaterConfig.h"
#include "core/transfer/DownloadLimit.h"
#include "core/transfer/ExpectedContent.h"
#include "core/transfer/PartNote.h"
#include "core/transfer/ProxyTarget.h"
#include "core/transfer/TransferTimeouts.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace core {

class CurlTransfer;

// The account and base folder of a download server's FTP host: the secondary
// server's host (in any letter case) gets the secondary account and
// "/contabilidade/"; any other host the primary account and
// "/Web/contabilidade/".
struct FtpSite {
    QString baseFolder;
    FtpAccount account;
};
FtpSite ftpSiteFor(const QString& host, const UpdaterConfig& config);

// One file to fetch: CAMINHO + ARQUIVO locally, ARQUIVO lower-cased in the
// server's archive folder. FTP_SERVER may carry ":port" (21 otherwise). A
// resumable file arrives through a part that a failed retrieval leaves for
// the next one (ResumablePart), which asks only for the rest (REST, from a
// little before the part's end, whose bytes the answer must repeat) while
// the server gives the file the same size and time (SIZE, MDTM). The file
// may have at most maxBytes bytes (see DownloadLimit). A file that a signed
// publication lists is hashed as it arrives, may not be larger than listed,
// and takes CAMINHO + ARQUIVO's place only with the listed size and SHA-256.
struct FtpRequest {
    QString ARQUIVO;
    QString CAMINHO; // ends with a separator
    QString FTP_SERVER;
    ProxySettings proxy;
    bool passive = false;
    bool resumable = false;
    qint64 maxBytes = DownloadLimit::kNone;
    std::optional<ExpectedContent> expected = std::nullopt;
};

// What the FTP transfer tells the window (or the terminal) as it goes. Every
// member is optional.
struct FtpTransferEvents {
    std::function<void(const QString&)> firstLine;
    std::function<void(const QString&)> secondLine;
    // The client's status texts: connecting, connected, disconnecting.
    std::function<void(const QString&)> status;
    // The retrieval begins, with the bar's maximum.
    std::function<void(qint64 maximum)> workBegin;
    std::function<void(qint64 bytes)> work;
    std::function<void()> workEnd;
    std::function<void()> disconnected;
    // The retrieval was cancelled; the previous copy is moved back afterwards.
    std::function<void()> cancelled;
    // Asked as the retrieval goes: true aborts it.
    std::function<bool()> cancelRequested;
    // Runs between the transfer's short steps, also while no data arrives.
    std::function<void()> idle;
};

enum class FtpOutcome { Completed, Failed, Cancelled };

// How the session reached the server: directly, or through an HTTP CONNECT
// tunnel of the proxy because the direct connection failed.
enum class FtpRoute { Direct, ThroughProxy };

struct FtpResult {
    FtpOutcome outcome = FtpOutcome::Completed;
    QString failure; // why the fetch failed (never shown by the window)
    FtpRoute route = FtpRoute::Direct;
};

// The FTP window's transfer (DOWNLOAD_ARQUIVO): log in (directly, or through
// the proxy when the server cannot be reached directly), change to the
// archive folder, ask the size and retrieve. The file arrives through a
// temporary file beside it; only once it is complete does the previous local
// copy move aside as name + "_old" (replacing an older one) and the new file
// take its place. A failed, cancelled or killed fetch leaves the local copy
// and its "_old" as they were. The status texts say which way the session
// went.
class FtpDownload {
public:
    FtpDownload(UpdaterConfig config, FtpTransferEvents events);

    TransferTimeouts timeouts;
    // How long "Conectado ao servidor" stays before the download begins.
    std::chrono::milliseconds connectedPause{1000};

    // Raises a core::Error when connecting, logging in or changing to the
    // folder fails (nothing local is touched then); a failed fetch is
    // answered in the result.
    FtpResult run(const FtpRequest& request);

    // The file's bytes that the retrievals received, failed ones included.
    qint64 received() const { return m_received; }

private:
    struct Locations;

    Locations locate(const FtpRequest& request) const;
    std::unique_ptr<CurlTransfer> connect(const FtpRequest& request, const Locations& where,
                                          const std::optional<ProxyTarget>& proxy,
                                          FtpResult& result) const;
    std::unique_ptr<CurlTransfer> open(const FtpRequest& request, const Locations& where,
                                       const ProxyTarget* proxy) const;
    FtpOutcome fetch(CurlTransfer& session, const Locations& where, const FtpRequest& request);
    qint64 askSize(CurlTransfer& session, const Locations& where) const;
    // True when the whole file arrived, false when it was cancelled. size is
    // the file's size by SIZE (-1 when not told), remote what the server told
    // of the file, as a part's note gives it.
    bool retrieve(CurlTransfer& session, const Locations& where, qint64 size,
                  const std::optional<PartNote>& remote, const FtpRequest& request);
    void pause() const;
    template <typename Event, typename... Args>
    void notify(const Event& event, Args&&... args) const {
        if (event)
            event(std::forward<Args>(args)...);
    }

    UpdaterConfig m_config;
    FtpTransferEvents m_events;
    qint64 m_received = 0;
};

} // namespace core
