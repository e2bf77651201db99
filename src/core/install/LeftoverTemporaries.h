#pragma once

#include <QString>
#include <QStringList>

namespace core {

// Clears what a killed run of ours left in folder (not below it), by the
// names only our runs give:
// - ".NAME.atualizador-novo-XXXXXX", a new file being written: removed;
// - ".NAME.atualizador-antigo-XXXXXX", an old file set aside while new ones
//   went in: put back as NAME when nothing took its place, removed otherwise;
// - "NAME.XXXXXXXX.part", a transfer's file: removed unless a live process
//   still writes it.
// Files of any other name are never touched. Returns the names cleared.
QStringList clearLeftoverTemporaries(const QString& folder);

} // namespace core
