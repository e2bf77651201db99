#pragma once

#include "core/discovery/CatalogueRecord.h"

#include <QLocale>
#include <QString>

namespace core {

// "DD/MM/YYYY HH:MM" of DATA and HORA; an absent DATA shows as 30/12/1899 and
// an absent HORA as 00:00.
QString webDateTimeText(const CatalogueRecord& record);
// TAMANHO as "#,0.00" in the user's locale followed by "Kb"; absent is 0.
QString sizeText(const CatalogueRecord& record, const QLocale& locale = QLocale());
// "DD/MM/YYYY" of DATAHORAUPLOAD, or of DATA when no upload time was recorded.
QString uploadDateText(const CatalogueRecord& record);

// DATA, HORA and TAMANHO as the repository takes them: "DD/MM/YYYY",
// "HH:MM:SS" and a number with "." as the decimal point, each empty when the
// catalogue has no value, so that the column stays null.
QString storedDateText(const CatalogueRecord& record);
QString storedTimeText(const CatalogueRecord& record);
QString storedSizeText(const CatalogueRecord& record);

} // namespace core
