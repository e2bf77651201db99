#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace app {

// A captioned group of radio buttons with an item index (-1: none) and a tag,
// as the folder choice "Arquivos em:" uses them. clicked() is emitted only
// when the user picks an item.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

Q_SIGNALS:
    void clicked(int index);

private:
    QButtonGroup* m_buttons;
    int m_tag = 0;
};

} // namespace app
