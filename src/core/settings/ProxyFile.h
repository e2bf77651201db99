#pragma once

#include "core/settings/ProxySettings.h"
#include "core/settings/TextFiles.h"

#include <QString>

namespace core {

// proxi.txt in the program folder: five lines, proxy server, port, user,
// password (in the clear, by the file's format) and "DOWNLOADFTP" when
// "Baixar por FTP" is ticked. A new file is readable by its owner only; an
// existing one keeps its mode, so that the users of a shared program folder
// keep reading the file its administrator opened to them.
struct ProxyFile {
    static constexpr const char* kFileName = "proxi.txt";

    ProxySettings proxy;
    bool downloadFtp = false;
    TextEncoding encoding; // as read, kept by a rewrite
    bool unread = false;   // the file could not be read: these are the defaults

    // Reads groups of seven trimmed lines, a later group overriding an earlier
    // one; a missing file is created empty. Throws Error when it can be
    // neither read nor created.
    static ProxyFile load(const QString& path);
    // The settings of a file that could not be read.
    static ProxyFile unreadable();

    // Writes exactly five lines, unless the settings shown came from a file
    // that could not be read and have not changed since: a file this user
    // cannot read is not replaced by empty fields. Throws Error when the
    // file cannot be written.
    void save(const QString& path, const ProxyFile& shown) const;
};

} // namespace core
