#pragma once

class QWidget;

namespace app {

// The service's batch files let window messages run while they work (their
// progress, the pause after them): the window takes no input meanwhile, so
// that no second click starts another installation.
class InputPaused {
public:
    explicit InputPaused(QWidget* window);
    ~InputPaused();
    InputPaused(const InputPaused&) = delete;
    InputPaused& operator=(const InputPaused&) = delete;

private:
    QWidget* m_window;
};

} // namespace app
