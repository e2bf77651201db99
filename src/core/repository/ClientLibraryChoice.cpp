/*
 * Chooses the Firebird client library. The name comes from the DLL key in VELT.INI, with the
 * platform's library as the fallback. Each name is resolved through FirebirdClient::locate against
 * the program's folder.
 */
#include "core/repository/ClientLibraryChoice.h"

#include "core/repository/firebird/FirebirdClient.h"
#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"
#include "platform/Environment.h"

#include <QFileInfo>
#include <utility>

namespace core {

ClientLibraryChoice::ClientLibraryChoice(const platform::Environment& environment,
                                         QString platformLibrary)
    : m_environment(environment)
    , m_platformLibrary(std::move(platformLibrary)) {}

QString ClientLibraryChoice::named() const {
    const IniFile ini(InstallationPaths(m_environment).veltIniPath());
    return ini.readString(QStringLiteral("VELT"), QStringLiteral("DLL"));
}

QString ClientLibraryChoice::path(const QString& name) const {
    return FirebirdClient::locate(name, m_environment.programFolder());
}

QString ClientLibraryChoice::chosen() const {
    const QString dll = named();
    // An empty or absent DLL entry falls back to the platform library's name.
    return path(dll.isEmpty() ? m_platformLibrary : dll);
}

QString ClientLibraryChoice::platformLibraryBesideProgram() const {
    return m_environment.programFolder() + m_platformLibrary;
}

bool ClientLibraryChoice::platformLibraryFound() const {
    // A file beside the program is enough; otherwise a successful load by the bare name also
    // counts as found.
    return QFileInfo::exists(platformLibraryBesideProgram()) ||
           FirebirdClient::load(m_platformLibrary) != nullptr;
}

} // namespace core
