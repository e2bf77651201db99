#pragma once

#include <QString>

namespace platform {
class Environment;
}

namespace core {

// The version text of a file: "a.b.c.d" from its version resource (or our
// version note), "0" when none can be read. Never fails.
QString VersaoArquivo(const QString& path);

// The version text of the running program. Throws Error when it has none.
QString VersaoPrograma(const platform::Environment& environment);

// "DD/MM/YYYY HH:MM" of the file's last-write time in local time; empty when
// no file has that name (surrounding blanks removed). Throws Error when the
// file exists but its time cannot be read.
QString DataArquivo(const QString& path);

} // namespace core
