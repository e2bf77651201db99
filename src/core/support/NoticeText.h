#pragma once

#include "core/support/Notifier.h"

#include <QString>

namespace core {

// A notice as one line of text: the caption, a tab, and the text, both
// escaped as tabSeparatedLine does (a carriage return becomes the two
// characters \r).
QString noticeLine(const Notice& notice);

} // namespace core
