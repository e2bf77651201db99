#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Shows prompt on the process's terminal and reads one line typed there
// without showing it (a password). Nothing when the process has no terminal.
std::optional<QByteArray> readHiddenLine(const QString& prompt);

} // namespace platform
