#pragma once

#include <QDateTime>
#include <QString>

namespace core {

class TAgenda;

// The day code of a date, from its day of the week: "DOM" for Sunday …
// "SAB" for Saturday, whatever the language of the system's day names.
QString dayCode(const QDate& date);

// The time of day as the slots are written: "HH:MM".
QString slotText(const QTime& time);

enum class TickAction {
    Nothing, // the day or the slot is not scheduled
    Cancel,  // scheduled, but a check or run is still busy
    Run,     // start the unattended check
};

// What the scheduler does at the given minute.
TickAction scheduledAction(const TAgenda& agenda, const QDateTime& minute, bool busy);

// The message of a scheduled minute refused because the updater was busy.
QString cancelledScheduleMessage(const QDateTime& minute);

} // namespace core
