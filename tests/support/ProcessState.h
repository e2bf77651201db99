#pragma once

#include <QtGlobal>

namespace testing_support {

// Whether the process still runs; one that ended and waits to be reaped
// does not. A killed process vanishes a moment after the signal: this waits
// up to a few seconds for it to go before answering true.
bool stillRuns(qint64 pid);

} // namespace testing_support
