/*
 * Writes a duration in Portuguese, as minutes when it is a positive whole number of minutes,
 * otherwise as seconds.
 */
#include "core/support/DurationText.h"

namespace core {

QString durationText(std::chrono::seconds duration) {
    const qint64 seconds = duration.count();
    // 120 gives "2 minutos", 90 gives "90 segundos", 0 gives "0 segundos".
    if (seconds % 60 == 0 && seconds > 0) {
        const qint64 minutes = seconds / 60;
        return minutes == 1 ? QStringLiteral("1 minuto")
                            : QStringLiteral("%1 minutos").arg(minutes);
    }
    return seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds);
}

} // namespace core
