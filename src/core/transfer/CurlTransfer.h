#pragma once

#include "core/settings/ProxySettings.h"
#include "core/support/Error.h"
#include "core/transfer/DownloadLimit.h"
#include "core/transfer/TransferFailure.h"
#include "core/transfer/TransferTimeouts.h"

#include <QString>
#include <curl/curl.h>
#include <functional>
#include <memory>

namespace core {

class DownloadFile;
struct ProxyTarget;

// What a transfer tells its caller between its steps. Every member is
// optional.
struct TransferSteps {
    // Once, when the body begins (or ends empty): the announced length, 0 when
    // the server gave none.
    std::function<void(qint64 announced)> bodyBegins;
    // The body's bytes received so far, whenever the count has grown.
    std::function<void(qint64 received)> received;
    // After every step, also while no data arrives: lets the event loop run.
    std::function<void()> idle;
    // Asked as the transfer goes; true stops it ("Callback aborted").
    std::function<bool()> abortRequested;
};

// One libcurl easy handle driven through the multi interface in short steps,
// so that the caller's event loop runs between them whether bytes flow or the
// server is silent. One request follows another on the same connection. The
// protocol trace goes to the debug output with its secrets masked, and so do
// libcurl's own texts for a failure; the caller gets a Portuguese one.
class CurlTransfer {
public:
    CurlTransfer(const char* traceLabel, const TransferTimeouts& timeouts);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Sets an option of the handle; raises a core::Error when libcurl refuses
    // it.
    template <typename Value>
    void set(CURLoption option, Value value) {
        if (curl_easy_setopt(m_easy.get(), option, value) != CURLE_OK)
            throw Error(optionFailure(option));
    }

    // The server, folder and file that failure texts name; the proxy they
    // name is the one of useProxy().
    void describe(const TransferSubject& subject);
    // Sends the session through the proxy; with tunnel, all of it goes
    // through HTTP CONNECT tunnels.
    void useProxy(const ProxyTarget& target, const ProxySettings& credentials, bool tunnel);
    // Where the body goes: a download's file, written through its write(),
    // which hashes the bytes when the file is held to a publication; or
    // nowhere (nullptr).
    void writeBodyTo(DownloadFile* file);
    // Asked once for each request, before the first byte of its body is
    // kept (or, when the body was empty, never): false refuses the body, and
    // the request fails with CURLE_WRITE_ERROR. It runs within libcurl, so it
    // must not throw.
    void checkBodyWith(std::function<bool()> check) { m_checkBody = std::move(check); }
    // How large the file the body goes to may grow, measured once the body's
    // place in it is known (after the check above): a body whose announced
    // length would take the file past it is refused before its first byte is
    // kept, one without a length as it reaches it. The request then fails
    // with CURLE_WRITE_ERROR, and limitExceeded() says why it did.
    void limitFileTo(const DownloadLimit& limit) { m_limit = limit; }
    // The next `bytes` bytes of the body are compared with the file's own
    // from its position on, and only the bytes after them written: the body
    // of a transfer taken up again a little before the end of what the file
    // holds, which must begin with that end. A difference refuses the body
    // (CURLE_WRITE_ERROR, differed()). Set before the request or by the body
    // check; it holds for that request alone.
    void compareFirst(qint64 bytes) { m_toCompare = bytes; }

    // The easy handle, for a caller that runs it in a multi handle of its own
    // and reads what the answer carried.
    CURL* handle() const { return m_easy.get(); }

    // Runs the request set on the handle to its end.
    CURLcode perform(const TransferSteps& steps);

    // The length the server gave for the body, -1 when it gave none.
    qint64 contentLength() const;
    long responseCode() const;
    // The value of the answer's header name, trimmed; empty when it has none.
    QByteArray header(const char* name) const;
    // The body's bytes that the last request received and kept: written, or
    // compared with the file's own.
    qint64 received() const { return m_received; }
    // Whether the last request failed because its body would have taken the
    // file past its limit.
    bool limitExceeded() const { return !m_limitFailure.isEmpty(); }
    // Whether the last request's body did not begin with the bytes it was
    // to be compared with.
    bool differed() const { return m_differed; }
    // A readable account of a failed request, for the user.
    QString failureText(CURLcode code) const;
    const TransferSubject& subject() const { return m_subject; }

private:
    struct EasyDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };

    static size_t writeBody(char* data, size_t size, size_t count, void* self);
    bool bodyFits();
    bool keep(const char* data, qint64 bytes);
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static QString optionFailure(CURLoption option);
    void reportStep(const TransferSteps& steps, bool finished);
    void traceFailure(CURLcode code) const;

    std::unique_ptr<CURLM, MultiDeleter> m_multi;
    std::unique_ptr<CURL, EasyDeleter> m_easy;
    const char* m_traceLabel;
    TransferTimeouts m_timeouts;
    TransferSubject m_subject;
    char m_error[CURL_ERROR_SIZE] = {};
    DownloadFile* m_file = nullptr;
    std::function<bool()> m_checkBody;
    DownloadLimit m_limit;
    qint64 m_toCompare = 0;
    bool m_differed = false;
    QString m_limitFailure;
    bool m_bodyChecked = false;
    bool m_bodyRefused = false;
    bool m_writeFailed = false;
    qint64 m_received = 0;
    qint64 m_reported = 0;
    bool m_begun = false;
    const TransferSteps* m_steps = nullptr;
};

} // namespace core
