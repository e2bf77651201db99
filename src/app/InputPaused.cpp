/*
 * Disables the window while the object lives; its destructor enables it again.
 */
#include "app/InputPaused.h"

#include <QWidget>

namespace app {

InputPaused::InputPaused(QWidget* window)
    : m_window(window) {
    m_window->setEnabled(false);
}

InputPaused::~InputPaused() {
    m_window->setEnabled(true);
}

} // namespace app
