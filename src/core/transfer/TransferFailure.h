#pragma once

#include "core/transfer/TransferTimeouts.h"

#include <QString>
#include <curl/curl.h>

class QFileDevice;

namespace core {

// What a failure text names: the server, the remote folder and file, and the
// proxy in use.
struct TransferSubject {
    bool ftp = false;
    QString host;   // the server as given, with ":port" when one was given
    QString folder; // the remote folder (FTP), ending with "/"
    QString file;   // the remote file name
    QString proxy;  // "host:port" of the proxy in use, empty for a direct connection
};

// The server and file of an HTTP address, as failure texts name them.
TransferSubject httpSubject(const QString& url);

// What libcurl told of a failed request.
struct CurlFailure {
    CURLcode code = CURLE_OK;
    long response = 0;      // the server's last answer: HTTP status or FTP reply code
    long proxyResponse = 0; // the proxy's answer to CONNECT, 0 when none
    bool connected = false; // a connection stood before the failure
};

// The user's text for a failed request: Portuguese, naming the server, the
// file and, for FTP, the folder, or the proxy when the proxy refused.
// libcurl's own (English) texts never come through.
QString transferFailureText(const CurlFailure& failure, const TransferSubject& subject,
                            const TransferTimeouts& timeouts);

// The text for an HTTP answer that is not the file (anything but 200).
QString httpStatusFailure(long status, const TransferSubject& subject);

// Texts for a local file that could not be created, written or put in place.
QString fileCreationFailure(const QString& target, const QFileDevice& file);
QString fileWriteFailure(const QString& target, const QFileDevice& file);
QString fileReplaceFailure(const QString& target);

} // namespace core
