#pragma once

#include <QString>

namespace core {

// Why a step of a service batch failed, as the service program or NET said
// it: the lines of the batch's output before the batch's own failure line
// ("Erro ao instalar o servico..." and the like), less the batch's
// announcements and blank lines, one per line (carriage returns between
// them). Empty when the output has no failure line or nothing said before
// it.
QString serviceFailureReason(const QString& output);

} // namespace core
