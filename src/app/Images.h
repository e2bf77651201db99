#pragma once

#include <QIcon>
#include <QPixmap>

namespace app {

// The image module: pictures used by the windows, drawn rather than stored so
// that they scale and need no image files.
class Images {
public:
    // Frame i of the tray icon's animation; frame 0 is the idle icon.
    static QIcon trayFrame(int frame);
    static constexpr int kTrayFrames = 8;
    // The banner at the top of the main window.
    static QPixmap banner(int width, int height);
};

} // namespace app
