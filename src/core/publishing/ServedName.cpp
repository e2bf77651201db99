/*
 * Decides the name a module file is served under. The three helpers listed in bare keep their own
 * trimmed, lower-case name. Every other module takes remoteArchiveName's result, or none when
 * isArchiveName rejects it.
 */
#include "core/publishing/ServedName.h"

#include "core/install/RemoteArchiveName.h"

#include <array>

namespace core::publishing {

bool isServedBare(const QString& moduleName) {
    static const std::array<QLatin1String, 3> bare = {
        QLatin1String("7z.dll"), QLatin1String("7za.dll"), QLatin1String("download_pluguin.exe")};
    const QString name = moduleName.trimmed().toLower();
    return std::find(bare.begin(), bare.end(), name) != bare.end();
}

std::optional<QString> servedName(const QString& moduleName) {
    if (isServedBare(moduleName))
        return moduleName.trimmed().toLower();
    const QString remote = remoteArchiveName(moduleName);
    if (!isArchiveName(remote))
        return std::nullopt;
    return remote;
}

} // namespace core::publishing
