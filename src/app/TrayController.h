#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace app {

// The notification-area icon of the main window: its menu ("&Abrir",
// "&Finalizar"), the animation while busy and the balloon. Where the desktop
// has no tray (GNOME as it comes, a bare window manager) the program runs all
// the same, and the desktop's notification takes the place of the balloon.
class TrayController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kBalloonTitle = "Atualizador de Sistemas - VELT 8.0";

    explicit TrayController(QObject* parent = nullptr);
    ~TrayController() override;

    // Whether the desktop shows icons in a tray. Test seam: a fixed answer in
    // place of the desktop's (nullopt asks the desktop again).
    static bool systemTrayAvailable();
    static void setSystemTrayAvailable(std::optional<bool> answer);

    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // Busy: turn through the icon's frames; idle: the first frame.
    void setAnimated(bool animated);
    bool isAnimated() const { return m_animation.isActive(); }
    // Shows text in the balloon, with the information icon, while the icon is
    // visible. A balloon asked for before the icon has its place in the tray
    // waits for it, up to a few seconds, so that it points at the icon.
    // Without a tray the text goes to a notification of the desktop.
    void showBalloon(const QString& text);

    QMenu* menu() const { return m_menu; }

Q_SIGNALS:
    void openRequested();
    void finishRequested();
    void balloonShown(const QString& text);

private:
    void showFrame(int frame);
    bool iconPlaced() const;
    void showWaitingBalloon();

    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    QTimer m_animation;
    QTimer m_placeWait;
    QString m_waitingBalloon;
    int m_placeChecks = 0;
    int m_frame = 0;
    bool m_visible = false;
};

} // namespace app
