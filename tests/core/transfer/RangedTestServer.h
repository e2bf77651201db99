#pragma once

#include "transfer/TransferServers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace transfer_testing {

// The body of version `version` (from 1) of the server's changing file
// (/muda).
QByteArray changingFileBody(int version, qint64 size);

// ranged_http_server.py: our HTTP server with byte ranges, dropped ranges,
// lies about the file, a file that changes, and routes that tell what
// arrived.
class RangedTestServer : public ServerProcess {
public:
    RangedTestServer();
    QString url(const QString& pathAndQuery) const;
    // The body of a GET of pathAndQuery, such as "/chegou?chave=K".
    QByteArray get(const QString& pathAndQuery) const;
    // The same answer, a line each (what the server noted).
    QStringList lines(const QString& pathAndQuery) const;
};

} // namespace transfer_testing
