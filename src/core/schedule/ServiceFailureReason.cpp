/*
 * Picks out the lines that the service program or NET printed before a service batch's own failure
 * echo, so they can be shown next to the failure message.
 */
#include "core/schedule/ServiceFailureReason.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace core {
namespace {

// The lines a service batch echoes when its step failed.
constexpr std::array<const char*, 4> kFailureLines = {
    "Erro ao instalar o servico...",
    "Erro ao iniciar o servico...",
    "Erro ao desinstalar o servico...",
    "Erro ao finalizar o servico...",
};

bool isFailureLine(const QString& line) {
    return std::any_of(kFailureLines.begin(), kFailureLines.end(),
                       [&line](const char* failure) { return line == QLatin1String(failure); });
}

} // namespace

QString serviceFailureReason(const QString& output) {
    QStringList said;
    // Splitting on LF and trimming each line also drops the CR of CR LF output.
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // The first trimmed line that equals a failure line whole ends the scan; later lines are
        // ignored.
        if (isFailureLine(line))
            return said.join(QLatin1Char('\r'));
        // For example, the lines "Aguarde...", "Access denied", "" and "Erro ao iniciar o
        // servico..." give "Access denied".
        if (!line.isEmpty() && !line.startsWith(QLatin1String("Aguarde...")))
            said.append(line);
    }
    // When there is no failure line, the result is empty even though lines were collected.
    return QString();
}

} // namespace core
