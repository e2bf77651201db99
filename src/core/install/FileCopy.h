#pragma once

#include <QString>

namespace core {

// Copies the file origem to destino, replacing it (a program in use keeps
// running from its old file) only once every byte of origem was copied.
// Throws Error "Arquivo não encontrado!" when origem does not exist, Error
// with the file system's text when destino cannot be written, and Error
// naming both when origem could not be read whole (a read error, or a file
// that changed while it was copied); destino is then as it was.
void CopiaArq(const QString& origem, const QString& destino);

} // namespace core
