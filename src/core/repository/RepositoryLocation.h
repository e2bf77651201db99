#pragma once

#include <QString>

namespace platform {
class Environment;
}

namespace core {

// Where VELT.INI places the repository: on a server or in a file of this
// machine, and in which folder. Every call reads the file afresh.
class RepositoryLocation {
public:
    explicit RepositoryLocation(const platform::Environment& environment)
        : m_environment(environment) {}

    // The server of the table definitions: ServidorTABDEF, or Servidor when
    // that is empty.
    QString serverName() const;
    // With no server named, the repository is a file of this machine.
    bool embedded() const;
    // The folder of the repository's file ("TB"), ending with a separator;
    // throws Error when VELT.INI cannot say where it is.
    QString databaseFolder() const;

private:
    QString veltIniValue(const QString& key) const;

    const platform::Environment& m_environment;
};

} // namespace core
