#pragma once

#include "core/settings/ProxySettings.h"
#include "core/support/Error.h"
#include "core/transfer/TransferTimeouts.h"

#include <QString>
#include <functional>

namespace core {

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

    // Fetches url into the file arq. The body goes to a temporary file beside
    // arq, renamed over it once complete, so arq never holds a partial body
    // and an earlier arq stays as it was until then, also when the transfer
    // fails; only a 200 answer whose body has its announced length is the
    // file. Returns true; every failure (any other HTTP status included)
    // raises a core::Error whose text names the server and the file.
    bool DownloadHTTP(const QString& url, const QString& arq);

    // Refuses the transfer before it starts, with TargetInUse, when the new
    // file could not take the place of what is at arq (a folder); touches
    // nothing.
    void VerificaArquivoEmUso(const QString& arq);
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

} // namespace core
