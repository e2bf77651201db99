/*
 * Loads and saves proxi.txt. It reads through readTextFile and writes the five texts of fields()
 * through writeTextFile, with owner-only mode for a new file.
 */
#include "core/settings/ProxyFile.h"

#include <QFileInfo>

namespace core {
namespace {

// The file holds the proxy password in the clear, by its format.
constexpr unsigned kOwnerOnly = 0600;
// Lines per group when reading; only five are ever written.
constexpr qsizetype kGroupSize = 7;

QStringList fields(const ProxyFile& file) {
    return {file.proxy.server, file.proxy.port, file.proxy.user, file.proxy.password,
            file.downloadFtp ? QStringLiteral("DOWNLOADFTP") : QString()};
}

} // namespace

ProxyFile ProxyFile::load(const QString& path) {
    ProxyFile contents;
    if (!QFileInfo::exists(path)) {
        // A missing file is created empty at once, and the defaults are returned with the default
        // encoding.
        writeTextFile(path, {}, kOwnerOnly);
        return contents;
    }
    const TextFile file = readTextFile(path);
    contents.encoding = file.encoding;
    // Nine lines give groups at 0 and 7. The second holds only server and port; value() fills the
    // rest with blanks.
    for (qsizetype group = 0; group < file.lines.size(); group += kGroupSize) {
        const auto line = [&file, group](qsizetype n) {
            return file.lines.value(group + n).trimmed();
        };
        contents.proxy = {line(0), line(1), line(2), line(3)};
        contents.downloadFtp = line(4) == QLatin1String("DOWNLOADFTP");
    }
    return contents;
}

ProxyFile ProxyFile::unreadable() {
    ProxyFile contents;
    contents.unread = true;
    return contents;
}

void ProxyFile::save(const QString& path, const ProxyFile& shown) const {
    // The five fields are compared, so any edit to an unread file's settings is written.
    if (shown.unread && fields(*this) == fields(shown))
        return;
    writeTextFile(path, {fields(*this), encoding}, kOwnerOnly);
}

} // namespace core
