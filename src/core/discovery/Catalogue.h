#pragma once

#include "core/discovery/CatalogueRecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace core {

// The records of one version catalogue, as read from its XML data packet.
// The filters, the order and the lookup are plain predicates over the
// records; nothing from the state selector becomes an expression.
class Catalogue {
public:
    static constexpr const char* kFileName = "versao.xml";
    // A catalogue lists a few thousand files at most, in well under this.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    // Throws Error saying what is wrong and where (record number, field).
    static Catalogue fromPacket(const QByteArray& packet);
    // As fromPacket, the error naming the file; also refuses anything but a
    // file and a file larger than kMaxFileSize.
    static Catalogue load(const QString& path);

    const std::vector<CatalogueRecord>& records() const { return m_records; }

    // The module list of the update check: every record but the updater's own
    // files that passes the state clause, in DESCRICAO order.
    std::vector<const CatalogueRecord*> checkList(const QString& uf) const;
    // The start-up module list: the state clause alone, in DESCRICAO order.
    std::vector<const CatalogueRecord*> startupList(const QString& uf) const;
    // The record whose ARQUIVO equals name exactly (case-sensitive), if any.
    const CatalogueRecord* find(const QString& name) const;

private:
    explicit Catalogue(std::vector<CatalogueRecord> records);

    std::vector<CatalogueRecord> m_records;
    QHash<QString, qsizetype> m_byName; // index in m_records of each ARQUIVO's first record
};

// The state clause: with "TODOS" or an empty selector every record passes;
// otherwise those of state "XX" and of the chosen state.
bool passesStateClause(const CatalogueRecord& record, const QString& uf);
// The updater's own files, never shown in the check's module list.
bool isUpdaterOwnFile(const QString& arquivo);

} // namespace core
