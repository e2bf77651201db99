/*
 * Builds and queries the schedule record. reset gives the seven day rows and the 48 half-hour slot
 * rows their texts and an "N" flag. The row lookups return the first row whose text matches
 * exactly. isScheduled combines one day lookup and one slot lookup, so a minute counts only when
 * both its day and its slot are flagged.
 */
#include "core/schedule/TAgenda.h"

namespace core {
namespace {

const std::array<const char*, TAgenda::kDays> kDayCodes = {"DOM", "SEG", "TER", "QUA",
                                                           "QUI", "SEX", "SAB"};

QString slotText(int row) {
    // Row 19 is 570 minutes, shown as "09:30"; row 47 is "23:30".
    const int minutes = row * 30;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

template <size_t N>
int firstRow(const std::array<TAgenda::Row, N>& rows, const QString& text) {
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].text == text)
            return int(i);
    }
    return -1;
}

} // namespace

void TAgenda::reset() {
    const QString notScheduled = QStringLiteral("N");
    for (int i = 0; i < kDays; ++i)
        Semana[i] = {QLatin1String(kDayCodes[i]), notScheduled};
    for (int i = 0; i < kSlots; ++i)
        Hora[i] = {slotText(i), notScheduled};
}

int TAgenda::dayRow(const QString& code) const {
    return firstRow(Semana, code);
}

int TAgenda::slotRow(const QString& slot) const {
    return firstRow(Hora, slot);
}

bool TAgenda::isScheduled(const QString& dayCode, const QString& slot) const {
    const int day = dayRow(dayCode);
    const int time = slotRow(slot);
    // An unknown code or slot gives -1 and is rejected before it can index a row.
    return day >= 0 && Semana[day].scheduled() && time >= 0 && Hora[time].scheduled();
}

} // namespace core
