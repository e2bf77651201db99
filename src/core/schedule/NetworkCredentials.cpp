/*
 * Reads and writes the service's network user in VELT.INI, ciphering both values with the key
 * given at construction. shown is built from stored, so the window never receives the plain
 * password.
 */
#include "core/schedule/NetworkCredentials.h"

#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"

namespace core {
namespace {

const QString kSection = QStringLiteral("COFIG");
const QString kUserKey = QStringLiteral("UsrRede");
const QString kPasswordKey = QStringLiteral("UsrSenhaRede");

} // namespace

NetworkCredentials::NetworkCredentials(const InstallationPaths& paths, const QString& cipherKey,
                                       Password password)
    : m_paths(paths)
    , m_cipher(cipherKey)
    , m_password(password) {}

NetworkUser NetworkCredentials::stored() const {
    const IniFile ini(m_paths.veltIniPath());
    return {m_cipher.CriptoHexToText(ini.readString(kSection, kUserKey)),
            m_cipher.CriptoHexToText(ini.readString(kSection, kPasswordKey))};
}

NetworkUser NetworkCredentials::shown() const {
    const NetworkUser user = stored();
    // A password of blanks only counts as none, so no mask is shown for it.
    const bool hasPassword = !user.password.trimmed().isEmpty();
    return {user.name, hasPassword ? QLatin1String(kPasswordMask) : QString()};
}

void NetworkCredentials::save(const NetworkUser& shown) const {
    const QString name = shown.name.trimmed();
    QList<std::pair<QString, QString>> entries{{kUserKey, m_cipher.TextToCriptoHex(name)}};
    // Clearing the name also clears the password. Otherwise the password key is left out, which
    // keeps the stored password, when the password is not used or the mask came back unchanged.
    if (name.isEmpty())
        entries.append({kPasswordKey, QString()});
    else if (passwordUsed() && shown.password.trimmed() != QLatin1String(kPasswordMask))
        entries.append({kPasswordKey, m_cipher.TextToCriptoHex(shown.password)});
    IniFile(m_paths.veltIniPath()).writeStrings(kSection, entries);
}

} // namespace core
