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

Catalogue Catalogue::fromPacket(const QByteArray& packet) {
    Catalogue catalogue;
    catalogue.m_records = readCataloguePacket(packet);
    return catalogue;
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
    Catalogue catalogue;
    catalogue.m_records = readCataloguePacket(file.readAll(), path);
    return catalogue;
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
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [&name](const auto& record) { return record.arquivo == name; });
    return found == m_records.end() ? nullptr : &*found;
}

} // namespace core
