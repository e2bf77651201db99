#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace core {

// What a fetched file must be when a signed publication lists it: its size
// and the 32 bytes of its SHA-256. A transfer given one hashes the file as
// its bytes arrive and puts it in place only when both match.
struct ExpectedContent {
    qint64 size = 0;
    QByteArray sha256;
};

} // namespace core
