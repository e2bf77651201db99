/*
 * Stores one catalogue record's installed file in the repository, with its fields converted to the
 * text forms the repository expects.
 */
#include "core/repository/CatalogueStorage.h"

#include "core/discovery/CatalogueRecord.h"
#include "core/discovery/CatalogueTexts.h"
#include "core/repository/Tdm.h"
#include "core/support/FileNames.h"
#include "core/support/TextConversion.h"

namespace core {

StoreOutcome storeCatalogueRecord(Tdm& repository, const QString& folder,
                                  const CatalogueRecord& record) {
    // The installed file goes by the catalogue's name in any letter case.
    const QString installed = isPlainFileName(record.arquivo)
                                  ? pathIgnoringCase(folder, record.arquivo)
                                  : folder + record.arquivo;
    return repository.salvaNoBancoEXE(
        installed, record.arquivo, record.descricao, formatNumber(record.versao), record.versaoStr,
        storedDateText(record), storedTimeText(record), storedSizeText(record), record.estado,
        record.usuario, record.dataHoraUpload);
}

} // namespace core
