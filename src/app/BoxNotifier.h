#pragma once

#include "core/support/Notifier.h"

class QWidget;

namespace app {

// Shows the core's notices as message boxes; owned notices belong to the
// given main window.
class BoxNotifier : public core::Notifier {
public:
    explicit BoxNotifier(QWidget* mainWindow = nullptr)
        : m_mainWindow(mainWindow) {}
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }

    void notify(const core::Notice& notice) override;
    void beep() override;

private:
    QWidget* m_mainWindow;
};

} // namespace app
