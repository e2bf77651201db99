/*
 * Turns a calendar minute into the agenda's day code and "HH:mm" slot text, and from these decides
 * whether the scheduler does nothing, cancels or runs. It also builds the notice for a cancelled
 * minute.
 */
#include "core/schedule/ScheduleTick.h"

#include "core/schedule/TAgenda.h"

namespace core {

QString dayCode(const QDate& date) {
    static const char* const codes[] = {"SEG", "TER", "QUA", "QUI", "SEX", "SAB", "DOM"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday gives index 6, which is "DOM".
    return QLatin1String(codes[date.dayOfWeek() - 1]);
}

QString slotText(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm"));
}

TickAction scheduledAction(const TAgenda& agenda, const QDateTime& minute, bool busy) {
    if (!agenda.isScheduled(dayCode(minute.date()), slotText(minute.time())))
        return TickAction::Nothing;
    // Busy is weighed only for scheduled minutes, so an unscheduled minute gives Nothing even
    // while busy.
    return busy ? TickAction::Cancel : TickAction::Run;
}

QString cancelledScheduleMessage(const QDateTime& minute) {
    return QStringLiteral("Atualizador de Sistemas do VELT em uso!\r\n"
                          "O agendamento do atualizador na data ") +
           minute.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" as ") +
           slotText(minute.time()) + QStringLiteral(" foi cancelado.");
}

} // namespace core
