#pragma once

#include "core/support/Notifier.h"

#include <QString>

namespace core {

// A notice as one line of text: the caption, a tab, and the text with each
// carriage return written as the two characters \r and each line feed as \n.
QString noticeLine(const Notice& notice);

} // namespace core
