#include "app/BoxNotifier.h"

#include "app/MessageBoxes.h"

#include <QApplication>

namespace app {

void BoxNotifier::notify(const core::Notice& notice) {
    // The window repaints before each message, as the system's messages expect.
    QCoreApplication::processEvents();
    MessageBoxes::show({notice.owned ? m_mainWindow : nullptr, notice.caption, notice.text,
                        static_cast<BoxIcon>(notice.icon), false, false});
}

void BoxNotifier::beep() {
    QApplication::beep();
}

} // namespace app
