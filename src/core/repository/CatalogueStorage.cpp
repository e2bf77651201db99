#include "core/repository/CatalogueStorage.h"

#include "core/discovery/CatalogueRecord.h"
#include "core/discovery/CatalogueTexts.h"
#include "core/repository/Tdm.h"
#include "core/support/TextConversion.h"

namespace core {

bool storeCatalogueRecord(Tdm& repository, const QString& folder, const CatalogueRecord& record) {
    return repository.salvaNoBancoEXE(folder + record.arquivo, record.arquivo, record.descricao,
                                      formatNumber(record.versao), record.versaoStr,
                                      storedDateText(record), storedTimeText(record),
                                      storedSizeText(record), record.estado, record.usuario,
                                      record.dataHoraUpload);
}

} // namespace core
