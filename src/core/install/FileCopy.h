#pragma once

#include <QString>

namespace core {

// Copies the file origem to destino, replacing it (a program in use keeps
// running from its old file). True when every byte of origem was copied.
// Throws Error "Arquivo não encontrado!" when origem does not exist, and
// Error with the file system's text when destino cannot be written.
bool CopiaArq(const QString& origem, const QString& destino);

} // namespace core
