#pragma once

#include "core/settings/ProxySettings.h"
#include "core/support/Error.h"
#include "core/transfer/DownloadLimit.h"
#include "core/transfer/ExpectedContent.h"
#include "core/transfer/TransferTimeouts.h"

#include <QString>
#include <functional>
#include <optional>

namespace core {

class CurlTransfer;
class ResumablePart;

// What the HTTP transfer tells the window (or the terminal) as it goes. Every
// member is optional.
struct HttpTransferEvents {
    // The body begins: its announced length in bytes, 0 when none was given.
    std::function<void(qint64 total)> begin;
    std::function<void(qint64 received)> progress;
    // The whole body has arrived.
    std::function<void()> end;
    // Runs between the transfer's short steps, also while no data arrives.
    std::function<void()> idle;
};

// The HTTP client of one transfer. A blank proxy server means a direct
// connection.
class TdmDownload {
public:
    ProxySettings proxy;

    HttpTransferEvents events;
    TransferTimeouts timeouts;
    // The body goes to a part that a failed transfer leaves for the next one
    // (ResumablePart), which asks only for the rest when the server still
    // has the same file; when the part is not available, as without this,
    // to a PartFile.
    bool resumable = false;
    // The most bytes the file may have (see DownloadLimit): past it, or past
    // what the disk can take, the transfer fails and leaves no part.
    qint64 maxBytes = DownloadLimit::kNone;
    // What a signed publication lists for the file: the body is hashed as it
    // arrives, a length past the listed size is refused like one past
    // maxBytes, and a file of another size or digest never takes arq's place
    // and leaves no part.
    std::optional<ExpectedContent> expected;

    // Fetches url into the file arq. The body goes to a temporary file,
    // renamed over arq once complete, so arq never holds a partial body and
    // an earlier arq stays as it was until then, also when the transfer
    // fails; only a 200 answer whose body has its announced length is the
    // file, or a 206 that takes a resumable part to the length its note
    // gives. A part is taken up a little before its end, and the answer must
    // begin with the part's last bytes; otherwise the whole file is asked
    // for. Returns true; every failure (any other HTTP status included)
    // raises a core::Error whose text names the server and the file.
    bool DownloadHTTP(const QString& url, const QString& arq);

    // Refuses the transfer before it starts, with TargetInUse, when the new
    // file could not take the place of what is at arq (a folder); touches
    // nothing.
    void VerificaArquivoEmUso(const QString& arq);

    // The body bytes this client's requests received, failed ones included.
    qint64 received() const { return m_received; }

private:
    void fetchWhole(CurlTransfer& transfer, const QString& arq);
    void fetchResuming(CurlTransfer& transfer, ResumablePart& part, const QString& source);

    qint64 m_received = 0;
};

// A transfer refused because its target is taken.
class TargetInUse : public Error {
public:
    using Error::Error;
};

// The text under which a failed HTTP transfer reaches the user of the
// download window: its cause first. Only a target in use suggests that
// another copy of the updater runs; a transfer that failed does not.
QString httpFailureText(const Error& failure);
// A text holding such a failure without the download window's own wording
// around its cause, for a terminal, where no download window was shown.
QString withoutDownloadWindowWording(QString text);

} // namespace core
