#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

namespace platform {
class WindowClassServer;
}

namespace app {

// The main window's window class: a second copy of the program finds a running
// one by it, whether its window is visible or hidden in the tray.
inline constexpr const char* kMainWindowClass = "TFVELTDownload";

// The single-instance rule of the program entry. The class is claimed before
// the main window is built, so of two copies started at the same moment only
// one goes on; the copy holding it answers the later ones until it ends.
class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();

    // Claims the class. False when this copy must end without touching any
    // file: another live copy holds the class (the user is told, and that
    // copy is asked to come to the front), or the class cannot be claimed
    // safely (the user is told why). With ruleSkipped (first argument "ok")
    // the copy always goes on, and never takes a live copy's class.
    bool start(bool ruleSkipped);
    bool holdsClass() const { return m_claimed; }

    // Answers a later copy's request to come to the front with comeForward.
    // Nothing when start did not claim the class.
    void serve(std::function<void()> comeForward);

    // Asks the copy holding the class to come to the front, as a later copy
    // does after its message; nothing when that copy cannot be asked.
    static void activateRunningCopy();

private:
    QByteArray answer(const QByteArray& request);

    std::unique_ptr<platform::WindowClassServer> m_server;
    std::function<void()> m_comeForward;
    bool m_claimed = false;
};

} // namespace app
