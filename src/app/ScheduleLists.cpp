/*
 * Copies the schedule record to and from the two check-box lists of the schedule tab. Days match
 * list rows by position, and slots match items by caption. An event filter owned by each list
 * sends Enter to keyPress, which inverts the tick of the selected item.
 */
#include "app/ScheduleLists.h"

#include "core/schedule/TAgenda.h"

#include <QKeyEvent>
#include <QListWidget>

namespace app::ScheduleLists {
namespace {

// The flag values written into the record for a ticked and an unticked entry.
const QString kScheduled = QStringLiteral("S");
const QString kNotScheduled = QStringLiteral("N");

// The first item whose whole caption equals the given one, or null. A later item with the same
// caption is never reached.
QListWidgetItem* firstWithCaption(const QListWidget* list, const QString& caption) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == caption)
            return list->item(i);
    }
    return nullptr;
}

// The list's own filter, so that no window has to pass its keys on.
class KeyFilter : public QObject {
public:
    explicit KeyFilter(QListWidget* list)
        : QObject(list)
        , m_list(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // keyPress returns false for any key but Enter, so those keys still reach the list. Enter
        // is consumed.
        if (watched == m_list && event->type() == QEvent::KeyPress)
            return keyPress(m_list, static_cast<QKeyEvent*>(event)->key());
        return QObject::eventFilter(watched, event);
    }

private:
    QListWidget* m_list;
};

} // namespace

void show(const core::TAgenda& agenda, QListWidget* days, QListWidget* slotList) {
    for (int row = 0; row < core::TAgenda::kDays; ++row) {
        // Days beyond the list's rows stay unshown.
        if (agenda.Semana[row].scheduled() && row < days->count())
            days->item(row)->setCheckState(Qt::Checked);
    }
    for (const core::TAgenda::Row& slot : agenda.Hora) {
        if (!slot.scheduled())
            continue;
        if (QListWidgetItem* item = firstWithCaption(slotList, slot.text))
            item->setCheckState(Qt::Checked);
    }
}

void take(core::TAgenda& agenda, const QListWidget* days, const QListWidget* slotList) {
    for (int row = 0; row < core::TAgenda::kDays; ++row) {
        // A day with no row in the list counts as unticked and is written as not scheduled.
        const bool ticked = row < days->count() && days->item(row)->checkState() == Qt::Checked;
        agenda.Semana[row].flag = ticked ? kScheduled : kNotScheduled;
    }
    for (int i = 0; i < slotList->count(); ++i) {
        const QListWidgetItem* item = slotList->item(i);
        // The caption is trimmed before the lookup. A negative row means no slot has that caption,
        // and the item is skipped.
        const int row = agenda.slotRow(item->text().trimmed());
        if (row >= 0)
            agenda.Hora[row].flag = item->checkState() == Qt::Checked ? kScheduled : kNotScheduled;
    }
}

bool keyPress(QListWidget* list, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // With nothing selected, Enter is still consumed but changes no tick.
    if (!selected.isEmpty()) {
        QListWidgetItem* item = selected.first();
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    return true;
}

void handleKeys(QListWidget* list) {
    list->installEventFilter(new KeyFilter(list));
}

} // namespace app::ScheduleLists
