/*
 * Draws the label's path shortened in the middle to its current width, while text() keeps the
 * whole path and the tooltip shows it.
 */
#include "app/PathLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace app {

PathLabel::PathLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {}

// As narrow as "..." so that a layout may shrink the label down to the ellipsis alone.
QSize PathLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("...")),
            QLabel::minimumSizeHint().height()};
}

QString PathLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

bool PathLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

// Draws the elided text itself, so QLabel never paints the whole path.
void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), alignment(), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace app
