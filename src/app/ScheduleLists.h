#pragma once

class QListWidget;

namespace core {
class TAgenda;
}

namespace app {

// The two check-box lists of the tab "Agendamento" and the schedule record:
// days by position, slots by caption.
namespace ScheduleLists {

// Ticks the scheduled days and slots; nothing is unticked.
void show(const core::TAgenda& agenda, QListWidget* days, QListWidget* slotList);

// The record's flags from the ticks. A slot item whose caption matches no
// slot changes nothing.
void take(core::TAgenda& agenda, const QListWidget* days, const QListWidget* slotList);

// A key pressed in either list: Enter inverts the tick of the selected item.
// True when the key was Enter.
bool keyPress(QListWidget* list, int key);

// From now on the list's keys go through keyPress.
void handleKeys(QListWidget* list);

} // namespace ScheduleLists
} // namespace app
