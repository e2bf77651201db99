#pragma once

#include <QString>
#include <array>

namespace core {

// The schedule record: the seven days of the week and the 48 half-hour slots
// of the day, each with its flag. Row contents are fixed; only the flags
// change, and a flag counts as scheduled only when it is exactly "S".
class TAgenda {
public:
    struct Row {
        QString text; // day code ("DOM" … "SAB") or slot ("00:00" … "23:30")
        QString flag; // "S" scheduled, anything else not
        bool scheduled() const { return flag == QLatin1String("S"); }
    };

    static constexpr int kDays = 7;
    static constexpr int kSlots = 48;

    TAgenda() { reset(); }

    // Every code and slot text in place, every flag "N".
    void reset();

    // Rows counted from 0 (Sunday, 00:00).
    std::array<Row, kDays> Semana;
    std::array<Row, kSlots> Hora;

    // The first row whose text equals the given one, or -1.
    int dayRow(const QString& code) const;
    int slotRow(const QString& slot) const;

    bool isScheduled(const QString& dayCode, const QString& slot) const;
};

} // namespace core
