#pragma once

#include <QtGlobal>

namespace core {

// The catalogue packet goes four levels deep (DATAPACKET, METADATA, FIELDS,
// FIELD); nested datasets would add a few more. A deeper document is refused
// as soon as it goes deeper, before a reader's element stack grows with it.
constexpr int kMaxDepth = 8;

// A row of the packet takes a few hundred characters; a tag or a text longer
// than this is refused.
constexpr qsizetype kMaxTokenLength = 4096;

} // namespace core
