#include "app/TrayController.h"

#include "app/Images.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace app {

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
}

TrayController::~TrayController() {
    delete m_menu;
}

void TrayController::setVisible(bool visible) {
    m_visible = visible;
    m_icon->setVisible(visible);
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
    m_icon->showMessage(QLatin1String(kBalloonTitle), text, QSystemTrayIcon::Information);
    Q_EMIT balloonShown(text);
}

void TrayController::showFrame(int frame) {
    m_frame = frame;
    m_icon->setIcon(Images::trayFrame(frame));
}

} // namespace app
