#pragma once

#include <QString>

namespace platform {
class Environment;
}

namespace core {

// The Firebird client library that reaches the repository: the one VELT.INI
// names (DLL) in place of the platform's. A name is looked for beside the
// program first, as FirebirdClient::locate allows, so that the superuser
// never loads a library another user could have placed. VELT.INI is read
// afresh on every call.
class ClientLibraryChoice {
public:
    ClientLibraryChoice(const platform::Environment& environment, QString platformLibrary);

    // The library VELT.INI names; empty when it names none.
    QString named() const;
    // Where the library named name is loaded from.
    QString path(const QString& name) const;
    // Where the library VELT.INI names, or else the platform's, is loaded
    // from.
    QString chosen() const;

    // The platform's library in the program's folder, as the notice of its
    // absence names it.
    QString platformLibraryBesideProgram() const;
    // The platform's library is in the program's folder or on the system's
    // library path.
    bool platformLibraryFound() const;

private:
    const platform::Environment& m_environment;
    QString m_platformLibrary;
};

} // namespace core
