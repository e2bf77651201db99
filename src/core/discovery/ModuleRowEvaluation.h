#pragma once

#include "core/discovery/Catalogue.h"
#include "core/discovery/ExecutablesFolder.h"
#include "core/discovery/ModuleRow.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

namespace core {

// Evaluates one row of the update check's module list against the executables
// folder: fills its four cells and its tick, and
// returns whether it is marked.
// - Installed: the record is found by the row's name, trimmed and in lower
//   case; not found leaves the row unmarked with empty cells. Otherwise the
//   comparison rule decides, except that an installed help file (helpFiles)
//   is never marked. showStatus, when given, receives the status text
//   "Verificando Arquivo: NAME" first.
// - Not installed: marked, with the web cells of its own record.
// Throws Error "Um erro ocorreu ao tentar Verificar Atualizações" + the cause
// when an installed module cannot be evaluated.
bool evaluateModuleRow(ModuleRow& row, const Catalogue& catalogue,
                       const ExecutablesFolder& executablesFolder, const QStringList& helpFiles,
                       const std::function<void(const QString& status)>& showStatus = {},
                       const QLocale& locale = QLocale());

} // namespace core
