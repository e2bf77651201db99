#pragma once

#include "core/settings/ProxySettings.h"
#include "core/transfer/DownloadLimit.h"
#include "core/transfer/TransferTimeouts.h"

#include <QString>
#include <chrono>
#include <functional>

namespace core {

// How a download went.
struct RangedOutcome {
    // Connections that shared the body: the ranges, or 1 for a single stream.
    int streams = 0;
    // Requests that took a dropped stream up again.
    int retries = 0;
    // Times the file was fetched again from nothing because it changed on
    // the server meanwhile.
    int restarts = 0;
};

// The download accelerator's transfer. A HEAD request asks for the file's
// length, whether the server serves byte ranges and what tells this version
// of the file from another (a strong ETag, else Last-Modified). With ranges
// and such a validator the file is split into up to `ranges` parts fetched at
// once on their own connections, each asked for with If-Range and taken up
// again where it stopped when its connection drops, from a little before, the
// answer's first bytes compared with those already written. Otherwise, or when the
// server answers a range with the same file whole after all, or without
// showing its validator, one stream fetches it. When an answer shows that the
// file changed on the server (another validator or length), everything
// fetched so far is dropped and the file is fetched again from nothing, up to
// `restarts` times. The parts are written at their places in the target's
// resumable part (ResumablePart, or a PartFile when another download holds
// it), which takes the target's name only once every byte has arrived; an
// existing target stays as it was until then. The part's note records how
// far each range got, so that when a download fails after bytes arrived the
// next one of the same address into the same target, finding the same length
// and validator, goes on with each range where it stopped; a range whose
// answer does not repeat the range's last bytes shows another file under the
// same validator, which is then fetched again from nothing.
class RangedDownload {
public:
    // A blank server means a direct connection; with a user, basic
    // authentication is offered to the proxy.
    ProxySettings proxy;
    TransferTimeouts timeouts;
    int ranges = 4;
    // How often each stream may be asked for again after a drop.
    int retries = 5;
    // How often the whole file may be fetched again after it changed.
    int restarts = 3;
    // The wait before a stream or the file is asked for again.
    std::chrono::milliseconds retryPause{1000};
    // Asked as the streams run; true ends the download as a failure.
    std::function<bool()> stopRequested;
    // The most bytes the file may have (see DownloadLimit): a file announced
    // larger is not asked for, one without a length is stopped at the limit,
    // and neither leaves a part.
    qint64 maxBytes = DownloadLimit::kNone;

    // Fetches url (http or https) into target. Raises a core::Error saying
    // why the file did not arrive.
    RangedOutcome fetch(const QString& url, const QString& target);

    // The body bytes the last fetch received over the link and kept, in
    // every stream, attempt and restart, whether the file arrived or not.
    qint64 received() const { return m_received; }

private:
    qint64 m_received = 0;
};

} // namespace core
