#pragma once

#include "core/discovery/CatalogueRecord.h"

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

namespace core {

// Reads the XML data packet (version 2.0) of the version catalogue. A packet
// that declares Windows-1252 is read so; one that declares UTF-8 or nothing
// is read as UTF-8, or as Windows-1252 when it is not valid UTF-8. Throws
// Error on a malformed packet, a document type declaration, elements nested
// deeper than the packet's own, a tag or text of more than 4096 characters, a
// value that does not parse for its field type or an ARQUIVO that is not a
// plain file name; the text names fileName when given.
std::vector<CatalogueRecord> readCataloguePacket(const QByteArray& packet,
                                                 const QString& fileName = QString());
// The same for a catalogue file, positioned at its start, read piece by piece
// so that a large catalogue is not held whole besides its records.
std::vector<CatalogueRecord> readCatalogueFile(QIODevice& file, const QString& fileName);
// The same with the general XML reader alone, without the one-pass scanner
// that reads the usual packets: the reference the scanner is held to.
std::vector<CatalogueRecord> readCataloguePacketAsXml(const QByteArray& packet,
                                                      const QString& fileName = QString());

} // namespace core
