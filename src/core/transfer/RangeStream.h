#pragma once

#include "core/settings/ProxySettings.h"
#include "core/transfer/CurlTransfer.h"
#include "core/transfer/DownloadLimit.h"
#include "core/transfer/TransferTimeouts.h"

#include <QByteArray>
#include <QString>
#include <curl/curl.h>

namespace core {

// What the server told of a file before its body was asked for.
struct RemoteFile {
    // -1 when no length was announced.
    qint64 length = -1;
    bool acceptsRanges = false;
    QByteArray etag;
    QByteArray lastModified;

    // What tells this version of the file from any other: a strong ETag,
    // else the Last-Modified date; empty when the server gave neither (a weak
    // ETag only says two versions are alike, not the same byte for byte).
    QByteArray validator() const;
};

// Where the streams of one download come from and how they travel.
struct StreamSource {
    QString url;
    // The file the streams fill, named in their failures.
    QString target;
    ProxySettings proxy;
    TransferTimeouts timeouts;
    // The request headers of a whole-file stream and of a ranged one, which
    // adds If-Range with the file's validator; they live as long as the
    // streams.
    curl_slist* headers = nullptr;
    curl_slist* rangedHeaders = nullptr;
    RemoteFile file;
    // How large the file may grow, measured.
    DownloadLimit limit;
};

// Asks the server with a HEAD request what it tells of the file; nothing
// when it does not answer 200. Raises a core::Error when the request fails.
RemoteFile probeFile(const StreamSource& source);

// One connection's share of a download, written at its place in the open
// file fd: with ranged, the bytes first..last of the file, asked for with a
// Range header (and If-Range) from a little before the first not yet written
// (written of them are, from an earlier run or attempt), the answer's first
// bytes compared with those written, and taken up again so after a drop;
// without, the whole body, asked for again from its start after a drop (last
// is -1 when the length is unknown). Each answer is checked before its first
// byte is kept: the asked status and range, the announced length, the same
// ETag and Last-Modified as the file had, and the file's limit.
class RangeStream {
public:
    // Changed: the file on the server is no longer the one first seen, so
    // the bytes already kept belong to another version. TooLarge: the file
    // would pass its limit.
    enum class State { Running, Done, Retry, Fallback, Changed, TooLarge, Failed };

    RangeStream(const StreamSource& source, int fd, qint64 first, qint64 last, qint64 written,
                bool ranged);
    RangeStream(const RangeStream&) = delete;
    RangeStream& operator=(const RangeStream&) = delete;

    // The stream whose handle this is.
    static RangeStream* of(CURL* handle);
    CURL* handle() const { return m_transfer.handle(); }

    // Sets the handle up for the part of the share still missing.
    void prepareAttempt();
    // Judges the attempt that ended with code: Done, Retry while failures
    // are allowed (counting this one), Fallback when the server ignored the
    // range or did not show it is still the same file, Changed, TooLarge,
    // else Failed; failure() says why.
    State finish(CURLcode code, int allowedFailures);

    qint64 first() const { return m_first; }
    qint64 last() const { return m_last; }
    qint64 written() const { return m_written; }
    // The body bytes that came over the link and were kept (written, or
    // compared with those written), in every attempt.
    qint64 received() const { return m_received; }
    // Every byte of the share is written.
    bool complete() const;
    const QString& failure() const { return m_failure; }

private:
    static size_t writeBody(char* data, size_t size, size_t count, void* self);
    bool take(const char* data, qint64 bytes);
    bool checkAnswer();
    bool compare(const char* data, qint64 bytes);
    bool reject(State state, const QString& failure);
    qint64 held() const { return m_first + m_written; }

    const StreamSource& m_source;
    CurlTransfer m_transfer;
    int m_fd;
    qint64 m_first;
    qint64 m_last;
    bool m_ranged;
    qint64 m_written;
    // The byte of the file the next byte of this attempt's body is.
    qint64 m_at = 0;
    qint64 m_received = 0;
    int m_failures = 0;
    bool m_answerChecked = false;
    State m_state = State::Running;
    QString m_failure;
};

} // namespace core
