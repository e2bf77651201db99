#pragma once

#include "core/shell/ProxySettings.h"
#include "core/transfer/TransferTimeouts.h"

#include <QString>
#include <curl/curl.h>
#include <functional>

class QFileDevice;

namespace core {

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
// protocol trace goes to the debug output with its secrets masked.
class CurlTransfer {
public:
    CurlTransfer(const char* traceLabel, const TransferTimeouts& timeouts);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return m_easy; }

    // Applies the proxy rules; with tunnel, the whole session goes through
    // an HTTP CONNECT tunnel. Returns whether a proxy is used.
    bool useProxy(const ProxySettings& proxy, bool tunnel);
    // Where the body goes: a file open for writing, or nowhere (nullptr).
    void writeBodyTo(QFileDevice* file);

    // Runs the request set on the handle to its end.
    CURLcode perform(const TransferSteps& steps);

    // The length the server gave for the body, -1 when it gave none.
    qint64 contentLength() const;
    long responseCode() const;
    // A readable account of a failed request, for the user.
    QString failureText(CURLcode code) const;

private:
    static size_t writeBody(char* data, size_t size, size_t count, void* self);
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    void reportStep(const TransferSteps& steps, bool finished);

    CURLM* m_multi;
    CURL* m_easy;
    TransferTimeouts m_timeouts;
    char m_error[CURL_ERROR_SIZE] = {};
    QFileDevice* m_file = nullptr;
    bool m_writeFailed = false;
    qint64 m_received = 0;
    qint64 m_reported = 0;
    bool m_begun = false;
    const TransferSteps* m_steps = nullptr;
};

} // namespace core
