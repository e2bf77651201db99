#pragma once

#include "core/discovery/ModuleRow.h"

#include <QList>

class QTreeWidget;

namespace app {

// The module list "Arquivos para Download": a check box per row (the first
// column is only wide enough for it), the row colours of the system, and the
// rows as the core gives them.
class ModuleList {
public:
    static void configure(QTreeWidget* list);
    static void fill(QTreeWidget* list, const QList<core::ModuleRow>& rows);
    // Replaces the tick and cells of row i.
    static void setRow(QTreeWidget* list, int index, const core::ModuleRow& row);
    // Row i of the list with its tick and cells.
    static core::ModuleRow row(const QTreeWidget* list, int index);
};

} // namespace app
