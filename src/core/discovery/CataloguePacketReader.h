#pragma once

#include "core/discovery/CatalogueRecord.h"

#include <QByteArray>
#include <vector>

namespace core {

// Reads the XML data packet (version 2.0) of the version catalogue. A packet
// that declares its encoding is read in it; one that declares none and is not
// valid UTF-8 is read as Windows-1252. Throws Error on a malformed packet or
// a value that does not parse for its field type.
std::vector<CatalogueRecord> readCataloguePacket(const QByteArray& packet);

} // namespace core
