#include "app/TrayController.h"

#include "app/Images.h"
#include "platform/DesktopNotifications.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace app {
namespace {

// How often and how long a balloon waits for the icon's place in the tray.
constexpr int kPlaceCheckInterval = 100;
constexpr int kPlaceChecks = 30;

std::optional<bool>& fixedTrayAnswer() {
    static std::optional<bool> answer;
    return answer;
}

} // namespace

bool TrayController::systemTrayAvailable() {
    if (const std::optional<bool> fixed = fixedTrayAnswer())
        return *fixed;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayController::setSystemTrayAvailable(std::optional<bool> answer) {
    fixedTrayAnswer() = answer;
}

TrayController::TrayController(QObject* parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(this))
    , m_menu(new QMenu) {
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* open =
        m_menu->addAction(QStringLiteral("&Abrir"), this, &TrayController::openRequested);
    open->setObjectName(QStringLiteral("Abrir1"));
    QAction* finish =
        m_menu->addAction(QStringLiteral("&Finalizar"), this, &TrayController::finishRequested);
    finish->setObjectName(QStringLiteral("Finalizar1"));
    m_icon->setContextMenu(m_menu);
    m_icon->setToolTip(QLatin1String(kBalloonTitle));
    showFrame(0);

    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT openRequested();
            });
    m_animation.setInterval(150);
    connect(&m_animation, &QTimer::timeout, this,
            [this] { showFrame((m_frame + 1) % Images::kTrayFrames); });
    m_placeWait.setSingleShot(true);
    m_placeWait.setInterval(kPlaceCheckInterval);
    connect(&m_placeWait, &QTimer::timeout, this, &TrayController::showWaitingBalloon);
}

TrayController::~TrayController() {
    delete m_menu;
}

// Without a tray the icon has nowhere to be; the controller still knows
// that the program waits for its schedule, and sends the balloons on.
void TrayController::setVisible(bool visible) {
    m_visible = visible;
    m_icon->setVisible(visible && systemTrayAvailable());
}

void TrayController::setAnimated(bool animated) {
    if (animated) {
        m_animation.start();
        return;
    }
    m_animation.stop();
    showFrame(0);
}

void TrayController::showBalloon(const QString& text) {
    if (!m_visible)
        return;
    if (!systemTrayAvailable()) {
        Q_EMIT balloonShown(text);
        platform::showDesktopNotification(QLatin1String(kBalloonTitle), text);
        return;
    }
    m_waitingBalloon = text;
    m_placeChecks = 0;
    Q_EMIT balloonShown(text);
    showWaitingBalloon();
}

// The tray gives the icon its place a moment after the icon is shown; until
// then the icon lies at the screen's origin.
bool TrayController::iconPlaced() const {
    const QRect place = m_icon->geometry();
    return !place.isEmpty() && place.topLeft() != QPoint(0, 0);
}

void TrayController::showWaitingBalloon() {
    if (!m_visible)
        return;
    if (!iconPlaced() && m_placeChecks++ < kPlaceChecks) {
        m_placeWait.start();
        return;
    }
    m_icon->showMessage(QLatin1String(kBalloonTitle), m_waitingBalloon,
                        QSystemTrayIcon::Information);
}

void TrayController::showFrame(int frame) {
    m_frame = frame;
    m_icon->setIcon(Images::trayFrame(frame));
}

} // namespace app
