/*
 * Sends each notice to the running work's reporter when one is set, otherwise shows it directly.
 */
#include "core/install/UpdaterFrontEnd.h"

#include "core/install/RunReporter.h"

namespace core {

void UpdaterFrontEnd::notify(const Notice& notice) {
    if (m_reporter)
        m_reporter->notice(notice);
    else
        showNotice(notice);
}

} // namespace core
