#pragma once

#include <QObject>

namespace platform {
class WindowClassServer;
}

class QWidget;

namespace app {

// The main window's window class: a second copy of the program finds a running
// one by it, whether its window is visible or hidden in the tray.
inline constexpr const char* kMainWindowClass = "TFVELTDownload";

// The rule of the program entry: when another copy runs, tell the user, ask
// that copy to come to the front, and return true (this copy must end without
// touching any file).
bool yieldToRunningCopy();

// Registers the window class for window, answering a running copy's request
// to come to the front (a hidden window stays hidden).
platform::WindowClassServer* registerMainWindowClass(QWidget* window);

} // namespace app
