#pragma once

#include <QLabel>

namespace app {

// A label that shows a folder path in the room it has: a path too long for it
// loses its middle to "...", and the whole path is its tooltip. text() is the
// whole path.
class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The path as it is drawn now.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace app
