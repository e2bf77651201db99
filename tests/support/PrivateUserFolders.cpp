/*
 * Creates one owner-only subfolder per user variable (HOME and four XDG variables) in a temporary
 * root and sets each variable to it. The earlier values are kept in m_previous, and the destructor
 * restores them.
 */
#include "support/PrivateUserFolders.h"

#include <QDir>
#include <QFile>

namespace testing_support {

PrivateUserFolders::PrivateUserFolders() {
    for (const char* name :
         {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = m_root.filePath(QLatin1String(name));
        QDir().mkpath(folder);
        // The folders get owner-only read, write and execute permissions, and nothing for group or
        // others.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        // std::nullopt marks a variable that was unset, so that it is unset again later rather
        // than set to empty.
        m_previous.append({name, qEnvironmentVariableIsSet(name)
                                     ? std::optional<QByteArray>(qgetenv(name))
                                     : std::nullopt});
        qputenv(name, QFile::encodeName(folder));
    }
}

PrivateUserFolders::~PrivateUserFolders() {
    for (const auto& [name, value] : m_previous) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

} // namespace testing_support
