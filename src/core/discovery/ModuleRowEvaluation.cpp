/*
 * Fills one row of the update check: a missing module is marked with its record's web cells, while
 * an installed one is looked up in the catalogue and compared by compareModuleFile, after which
 * help files are unmarked.
 */
#include "core/discovery/ModuleRowEvaluation.h"

#include "core/discovery/CatalogueTexts.h"
#include "core/discovery/ModuleComparison.h"
#include "core/support/Error.h"

namespace core {
namespace {

void fillWebCells(ModuleRow& row, const CatalogueRecord& record, const QString& webVersion,
                  const QLocale& locale) {
    row.webVersion = webVersion;
    row.webSize = sizeText(record, locale);
    row.uploadDate = uploadDateText(record);
}

bool markMissingModule(ModuleRow& row, const Catalogue& catalogue, const QLocale& locale) {
    // Rebuilding the row clears cells left by an earlier check and ticks it; a name absent from
    // the catalogue keeps its web cells empty.
    row = ModuleRow{true, row.arquivo, row.descricao, {}, {}, {}, {}};
    if (const CatalogueRecord* record = catalogue.find(row.arquivo))
        fillWebCells(row, *record, record->versaoStr, locale);
    return true;
}

} // namespace

bool evaluateModuleRow(ModuleRow& row, const Catalogue& catalogue,
                       const ExecutablesFolder& executablesFolder, const QStringList& helpFiles,
                       const std::function<void(const QString& status)>& showStatus,
                       const QLocale& locale) {
    const std::optional<QString> path = executablesFolder.modulePath(row.arquivo);
    if (!path)
        return markMissingModule(row, catalogue, locale);

    const QString name = row.arquivo.trimmed();
    if (showStatus)
        showStatus(QStringLiteral("Verificando Arquivo: ") + name.toUpper());
    // Cells are cleared before the lookup, so an installed module without a record shows empty
    // cells and no tick.
    row = ModuleRow{false, row.arquivo, row.descricao, {}, {}, {}, {}};
    const CatalogueRecord* record = catalogue.find(name.toLower());
    if (!record)
        return false;
    try {
        const QString web =
            record->isVersionNumbered() ? record->versaoStr : webDateTimeText(*record);
        const ModuleComparison comparison = compareModuleFile(*record, path);
        fillWebCells(row, *record, web, locale);
        row.localVersion = comparison.localText;
        row.checked = comparison.needsUpdate;
    } catch (const Error& error) {
        throw Error(QStringLiteral("Um erro ocorreu ao tentar Verificar Atualizações\r\n") +
                    error.message());
    }
    // The help-file exception only clears the tick; the cells stay filled.
    if (row.checked && helpFiles.contains(name.toLower(), Qt::CaseInsensitive))
        row.checked = false;
    return row.checked;
}

} // namespace core
