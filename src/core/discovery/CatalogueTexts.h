#pragma once

#include "core/discovery/CatalogueRecord.h"

#include <QLocale>
#include <QString>

namespace core {

// "DD/MM/YYYY HH:MM" of DATA and HORA.
QString webDateTimeText(const CatalogueRecord& record);
// TAMANHO as "#,0.00" in the user's locale followed by "Kb".
QString sizeText(const CatalogueRecord& record, const QLocale& locale = QLocale());
// "DD/MM/YYYY" of DATAHORAUPLOAD, or of DATA when no upload time was recorded.
QString uploadDateText(const CatalogueRecord& record);

} // namespace core
