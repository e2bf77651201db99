#pragma once

#include "core/discovery/CataloguePacketWindow.h"
#include "core/discovery/CatalogueRecord.h"

#include <QString>
#include <optional>
#include <vector>

namespace core {

// The one-pass reader of the catalogue packets that servers publish: an XML
// declaration, comments, elements with attributes and blanks between them,
// in UTF-8 (already checked to be valid) or Windows-1252. It reads the
// records straight from the bytes, without the general XML reader's cost.
// Anything else (a document type, CDATA, processing instructions, text,
// namespaces, blanks inside attribute values, a malformed or very long tag,
// elements nested deeper than the packet's) gives nullopt, and the general
// reader, which knows all of XML, reads the packet instead and says what is
// wrong with it. A value that does not parse for its field throws Error, as
// the general reader would at the same row.
enum class PacketBytes { Utf8, Ansi };
std::optional<std::vector<CatalogueRecord>>
scanCataloguePacket(CataloguePacketWindow& packet, PacketBytes encoding, const QString& prefix);

} // namespace core
