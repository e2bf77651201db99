#pragma once

#include "core/shell/ProxySettings.h"

#include <QString>

namespace core {

// proxi.txt in the program folder: five lines, proxy server, port, user,
// password (in the clear, by the file's format) and "DOWNLOADFTP" when
// "Baixar por FTP" is ticked. The file is kept readable by its owner only.
struct ProxyFile {
    static constexpr const char* kFileName = "proxi.txt";

    ProxySettings proxy;
    bool downloadFtp = false;

    // Reads groups of seven trimmed lines, a later group overriding an earlier
    // one; a missing file is created empty. Throws Error when it can be
    // neither read nor created.
    static ProxyFile load(const QString& path);
    // Writes exactly five lines. Throws Error when the file cannot be written.
    void save(const QString& path) const;
};

} // namespace core
