#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <optional>

namespace core {

// What a fetched file must be when a signed publication lists it: its size
// and the 32 bytes of its SHA-256. A transfer given one hashes the file as
// its bytes arrive and puts it in place only when both match.
struct ExpectedContent {
    qint64 size = 0;
    QByteArray sha256;
};

// The most bytes a file may have when its caller allows maxBytes and a
// publication may list its size: the smaller of the two.
inline qint64 allowedBytes(qint64 maxBytes, const std::optional<ExpectedContent>& expected) {
    return expected ? std::min(maxBytes, expected->size) : maxBytes;
}

} // namespace core
