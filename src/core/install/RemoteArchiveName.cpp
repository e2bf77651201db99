/*
 * Maps a module's name to the file fetched for it and tells whether a fetched file is an archive.
 * It finds a record's published size by applying that same mapping to each catalogue record.
 */
#include "core/install/RemoteArchiveName.h"

#include "core/discovery/Catalogue.h"

#include <QStringList>
#include <array>
#include <utility>

namespace core {

QString remoteArchiveName(const QString& moduleName) {
    static const std::array<std::pair<QLatin1String, QLatin1String>, 5> rules = {{
        {QLatin1String(".exe"), QLatin1String(".zip")},
        {QLatin1String(".chm"), QLatin1String(".zip")},
        {QLatin1String(".aff"), QLatin1String(".aff.zip")},
        {QLatin1String(".dic"), QLatin1String(".dic.zip")},
        {QLatin1String(".dll"), QLatin1String(".zip")},
    }};
    const QString name = moduleName.trimmed().toLower();
    QString remote = name;
    for (const auto& [extension, replacement] : rules) {
        if (name.contains(extension))
            remote = QString(name).replace(extension, replacement);
    }
    return remote;
}

bool isArchiveName(const QString& remoteName) {
    const QString upper = remoteName.toUpper();
    return upper.contains(QLatin1String(".ZIP")) || upper.contains(QLatin1String(".RAR")) ||
           upper.contains(QLatin1String(".7Z"));
}

std::optional<double> publishedKilobytes(const Catalogue& catalogue, const QString& remoteName) {
    for (const CatalogueRecord& record : catalogue.records()) {
        // remoteName must already be in the mapped, lower-cased form, or no record matches.
        if (remoteArchiveName(record.arquivo) == remoteName)
            return record.tamanho;
    }
    return std::nullopt;
}

} // namespace core
