#pragma once

#include <QList>
#include <QString>

namespace core {

// One row of the module list: tick, file name, description and the four
// cells the update check fills (empty until it has evaluated the row).
struct ModuleRow {
    bool checked = false;
    QString arquivo;
    QString descricao;
    QString webVersion;
    QString localVersion;
    QString webSize;
    QString uploadDate;
};

// The list shown before any check: from the catalogue in the table-definitions
// folder when one is there (start-up filter of the state uf), otherwise the
// built-in table of the family's modules. Throws Error on an unreadable
// catalogue.
QList<ModuleRow> startupModuleRows(const QString& tabdefFolder, const QString& uf);

// The built-in table: 60 modules, names in lower case.
QList<ModuleRow> builtinModuleRows();

} // namespace core
