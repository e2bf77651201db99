#pragma once

#include "core/discovery/CatalogueRecord.h"

#include <QByteArray>
#include <vector>

namespace core::publishing {

// VERSAO.XML as the family's catalogue writes it: an XML data packet
// (version 2.0) declaring the ten fields with their types and widths, one
// ROW per module, in Windows-1252 with CR LF lines. DATA as yyyymmdd, HORA
// as hh:mm:ss, VERSAO and TAMANHO (kilobytes, two decimals) as plain
// decimals, DATAHORAUPLOAD as yyyymmddThh:mm:ss followed by three digits of
// milliseconds. Catalogue::fromPacket reads it back. Throws Error naming
// the module whose text is wider than its field or has a character
// Windows-1252 lacks.
QByteArray cataloguePacket(const std::vector<CatalogueRecord>& records);

} // namespace core::publishing
