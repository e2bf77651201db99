#pragma once

#include "transfer/TransferServers.h"

#include <QByteArray>
#include <QString>

namespace transfer_testing {

// ranged_http_server.py: our HTTP server with byte ranges, dropped ranges,
// lies about the file, and routes that tell what arrived.
class RangedTestServer : public ServerProcess {
public:
    RangedTestServer();
    QString url(const QString& pathAndQuery) const;
    // The body of a GET of pathAndQuery, such as "/chegou?chave=K".
    QByteArray get(const QString& pathAndQuery) const;
};

} // namespace transfer_testing
