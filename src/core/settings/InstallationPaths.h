#pragma once

#include <QString>
#include <functional>

namespace platform {
class Environment;
}

namespace core {

// Where the family's shared configuration file VELT.INI is read, and the
// folder and database paths its section VELT describes. Every call reads the
// environment and the file afresh.
class InstallationPaths {
public:
    static constexpr const char* kVeltIni = "VELT.INI";

    explicit InstallationPaths(const platform::Environment& environment)
        : m_environment(environment) {}

    // The folder holding the file to read (the program's folder, or the
    // user's own copy on terminal servers), ending with a separator.
    QString LocalizaIni(const QString& fileName) const;

    // A short code ("B", "TB", "TD", "EXE", ...) turned into a folder or
    // database path; may create folders. Throws Error when a folder cannot
    // be created and ConversionError when a year is not a number.
    QString CaminhoSistema(const QString& code) const;

    // Run by LocalizaIni on every call, unless the program's file is
    // lorq_servidor: the window installs the exception window's handler
    // through it.
    static void setLocateHook(std::function<void()> hook);

    // LocalizaIni("VELT.INI") + "VELT.INI".
    QString veltIniPath() const;

    // The path up to and including its first "VELT_8" (any case, written in
    // upper case); a path without the marker is its own root.
    static QString installationRoot(const QString& path);

private:
    QString perUserFolder() const;

    const platform::Environment& m_environment;
};

} // namespace core
