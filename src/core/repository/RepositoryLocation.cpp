/*
 * Reads where the repository lives from the VELT section of VELT.INI, opening the file anew on
 * each lookup.
 */
#include "core/repository/RepositoryLocation.h"

#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"

namespace core {

QString RepositoryLocation::veltIniValue(const QString& key) const {
    const IniFile ini(InstallationPaths(m_environment).veltIniPath());
    return ini.readString(QStringLiteral("VELT"), key);
}

QString RepositoryLocation::serverName() const {
    const QString tabdef = veltIniValue(QStringLiteral("ServidorTABDEF"));
    // A ServidorTABDEF entry that is present but empty falls back to Servidor.
    return tabdef.isEmpty() ? veltIniValue(QStringLiteral("Servidor")) : tabdef;
}

bool RepositoryLocation::embedded() const {
    // This checks Servidor only, never ServidorTABDEF.
    return veltIniValue(QStringLiteral("Servidor")).isEmpty();
}

QString RepositoryLocation::databaseFolder() const {
    return InstallationPaths(m_environment).CaminhoSistema(QStringLiteral("TB"));
}

} // namespace core
