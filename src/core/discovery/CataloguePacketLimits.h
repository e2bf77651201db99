#pragma once

#include <QtGlobal>

namespace core {

// The catalogue packet goes four levels deep (DATAPACKET, METADATA, FIELDS,
// FIELD); nested datasets would add a few more. A deeper document is refused
// as soon as it goes deeper, before a reader's element stack grows with it.
constexpr int kMaxDepth = 8;

// A catalogue lists a few thousand files; the largest a server could publish
// within the file size limit hold a few hundred thousand. Empty rows of a
// few bytes each would otherwise make millions of records out of a file of
// that size (gigabytes of memory, at every start of the window while the
// file lies in the folder).
constexpr qsizetype kMaxRecords = 500000;

// A row of the packet takes a few hundred characters; a tag or a text longer
// than this is refused.
constexpr qsizetype kMaxTokenLength = 4096;

} // namespace core
