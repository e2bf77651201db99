/*
 * Builds the module list shown before any check, from the catalogue in the table-definitions
 * folder or else from a tab-separated table built into the resources.
 */
#include "core/discovery/ModuleRow.h"

#include "core/discovery/Catalogue.h"
#include "core/support/FileNames.h"

#include <QFile>
#include <QFileInfo>

namespace core {

QList<ModuleRow> builtinModuleRows() {
    QFile table(QStringLiteral(":/discovery/modulos_padrao.txt"));
    table.open(QIODevice::ReadOnly);
    QList<ModuleRow> rows;
    const QStringList lines = QString::fromUtf8(table.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line needs a name before its tab; trimming the description also drops a carriage
        // return left by splitting on line feeds.
        if (tab > 0)
            rows.append(
                {false, line.left(tab).toLower(), line.mid(tab + 1).trimmed(), {}, {}, {}, {}});
    }
    return rows;
}

QList<ModuleRow> startupModuleRows(const QString& tabdefFolder, const QString& uf) {
    const QString path = pathIgnoringCase(tabdefFolder, QLatin1String(Catalogue::kFileName));
    if (!QFileInfo::exists(path))
        return builtinModuleRows();
    const Catalogue catalogue = Catalogue::load(path);
    QList<ModuleRow> rows;
    for (const CatalogueRecord* record : catalogue.startupList(uf))
        rows.append({false, record->arquivo, record->descricao, {}, {}, {}, {}});
    return rows;
}

} // namespace core
