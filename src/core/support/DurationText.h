#pragma once

#include <QString>
#include <chrono>

namespace core {

// A duration as the program's messages say it: "30 minutos", "1 minuto",
// "5 segundos" (whole minutes when it is a number of them).
QString durationText(std::chrono::seconds duration);

} // namespace core
