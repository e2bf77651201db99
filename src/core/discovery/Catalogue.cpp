#include "core/discovery/Catalogue.h"

#include "core/discovery/CataloguePacketReader.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace core {
namespace {

std::vector<const CatalogueRecord*> orderedByDescription(std::vector<const CatalogueRecord*> list) {
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Collating two texts stops at their first difference, which in a
    // catalogue comes early: measured, it costs less than making every
    // record's full sort key once.
    std::stable_sort(list.begin(), list.end(), [&collator](const auto* a, const auto* b) {
        return collator.compare(a->descricao, b->descricao) < 0;
    });
    return list;
}

} // namespace

bool passesStateClause(const CatalogueRecord& record, const QString& uf) {
    if (uf.isEmpty() || uf == QLatin1String("TODOS"))
        return true;
    return record.estado == QLatin1String("XX") || record.estado == uf;
}

bool isUpdaterOwnFile(const QString& arquivo) {
    return arquivo == QLatin1String("download.exe") ||
           arquivo == QLatin1String("download_pluguin.exe") || arquivo == QLatin1String("7z.dll") ||
           arquivo == QLatin1String("7za.dll");
}

Catalogue::Catalogue(std::vector<CatalogueRecord> records)
    : m_records(std::move(records)) {
    m_byName.reserve(qsizetype(m_records.size()));
    // From the last record to the first, so that the first of a name stays.
    for (qsizetype i = qsizetype(m_records.size()) - 1; i >= 0; --i)
        m_byName.insert(m_records[size_t(i)].arquivo, i);
}

Catalogue Catalogue::fromPacket(const QByteArray& packet) {
    return Catalogue(readCataloguePacket(packet));
}

Catalogue Catalogue::load(const QString& path) {
    // Anything but a file of a catalogue's size would stop the window at every
    // start while it lies in the folder: a pipe by waiting for a writer, a
    // huge file by taking the memory.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw Error(QStringLiteral("O catálogo de versões %1 não é um arquivo comum.").arg(path));
    if (info.size() > kMaxFileSize)
        throw Error(QStringLiteral("O catálogo de versões %1 passa de %2 MB e não será lido.")
                        .arg(path)
                        .arg(kMaxFileSize / (1024 * 1024)));
    QFile file;
    file.open(openRegularFile(path, QStringLiteral("abrir o catálogo de versões")),
              QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    return Catalogue(readCatalogueFile(file, path));
}

std::vector<const CatalogueRecord*> Catalogue::checkList(const QString& uf) const {
    std::vector<const CatalogueRecord*> list;
    for (const CatalogueRecord& record : m_records) {
        if (!isUpdaterOwnFile(record.arquivo) && passesStateClause(record, uf))
            list.push_back(&record);
    }
    return orderedByDescription(std::move(list));
}

std::vector<const CatalogueRecord*> Catalogue::startupList(const QString& uf) const {
    std::vector<const CatalogueRecord*> list;
    for (const CatalogueRecord& record : m_records) {
        if (passesStateClause(record, uf))
            list.push_back(&record);
    }
    return orderedByDescription(std::move(list));
}

const CatalogueRecord* Catalogue::find(const QString& name) const {
    const auto found = m_byName.constFind(name);
    return found == m_byName.cend() ? nullptr : &m_records[size_t(*found)];
}

} // namespace core
