#pragma once

#include "core/discovery/CatalogueRecord.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace core {

// The ROW attributes of the version catalogue that the program uses.
enum class CatalogueField {
    Arquivo,
    Descricao,
    Versao,
    VersaoStr,
    Data,
    Hora,
    Tamanho,
    Estado,
    Usuario,
    Upload
};

// The field an attribute name fills; nullopt for an attribute the program
// does not use.
std::optional<CatalogueField> catalogueField(QLatin1StringView name);
std::optional<CatalogueField> catalogueField(QStringView name);

// Stores the attribute's value in record: texts cut to their field's width,
// numbers, dates and times parsed. Throws Error, starting with prefix and
// naming the row and the attribute, on a value that does not parse for its
// field or an ARQUIVO that is not a plain file name.
void assignCatalogueField(CatalogueRecord& record, CatalogueField field, QStringView value,
                          qsizetype row, const QString& prefix);

// Throws Error, starting with prefix, when a packet that already gave count
// records is to give one more than kMaxRecords allows.
void requireRoomForRecord(qsizetype count, const QString& prefix);

} // namespace core
