/*
 * Draws the tray icon frames and the banner at run time with QPainter, in navy and gold. A tray
 * frame is a 32×32 navy disc with a gold arc covering three quarters of a turn. The arc's start
 * rotates with the frame number, and the down arrow is drawn on frame 0 only.
 */
#include "app/Images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app {
namespace {

const QColor kNavy(0x1f, 0x3a, 0x68);
const QColor kGold(0xf2, 0xb6, 0x32);

} // namespace

QIcon Images::trayFrame(int frame) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kNavy);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);

    // A turning arc while busy; the arrow of the idle icon points down.
    painter.setPen(QPen(kGold, 4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree. Each frame steps 360 / 8 = 45 degrees clockwise
    // from the top: frame 0 starts at 90, frame 1 at 45, frame 2 at 0.
    const int start = (90 - frame * (360 / kTrayFrames)) * 16;
    painter.drawArc(7, 7, 18, 18, start, 270 * 16);
    painter.setBrush(kGold);
    painter.setPen(Qt::NoPen);
    QPainterPath arrow;
    arrow.moveTo(16, 22);
    arrow.lineTo(11, 14);
    arrow.lineTo(21, 14);
    arrow.closeSubpath();
    // The path is built for every frame, but only the idle frame paints it.
    if (frame == 0)
        painter.drawPath(arrow);
    return QIcon(pixmap);
}

QPixmap Images::banner(int width, int height) {
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, kNavy);
    gradient.setColorAt(1, kNavy.lighter(160));
    // The gradient covers the whole pixmap, so it needs no fill first.
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("Sans Serif"), 16, QFont::Bold);
    painter.setFont(title);
    // Title in the top two thirds, kept to its bottom; subtitle in the last third, kept to its
    // top; both 16 px in from each side. For height 60, the title takes 0–40 and the subtitle
    // 40–60.
    painter.drawText(QRect(16, 0, width - 32, height * 2 / 3), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("VELT 8.0 - Atualizador de Sistemas"));
    painter.setPen(kGold);
    painter.setFont(QFont(QStringLiteral("Sans Serif"), 9));
    painter.drawText(QRect(16, height * 2 / 3, width - 32, height / 3),
                     Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Atualizações dos módulos do sistema pela internet"));
    return pixmap;
}

} // namespace app
