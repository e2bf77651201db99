#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// One of our programs registered as a system service: on Linux a systemd
// unit named after the service, started at boot.
struct ServiceUnit {
    QString name;        // the service name, as NET START knows it
    QString description; // shown by the service manager
    QString program;     // full path
    QStringList arguments;
};

// The folder of the units we write: /etc/systemd/system, or the folder that
// VELT_UNIDADES_SERVICO names (tests, and systems with another layout).
QString serviceUnitFolder();

// Writes the unit and enables it. The unit restricts the service to what
// the update needs (no new privileges, a /tmp of its own, the system's trees
// read-only) and is replaced in one step, never through a link: a link or
// anything else than a file at its place is refused and left alone. nullopt
// on success, otherwise the reason in Portuguese (no service manager, a
// folder that cannot be written, something else at the unit's place, the
// service manager's refusal).
std::optional<QString> registerService(const ServiceUnit& unit);

// Disables the unit and removes its file. A unit that is not there is
// removed already.
std::optional<QString> unregisterService(const QString& name);

} // namespace platform
