/*
 * Loads and saves the proxy settings file through the ANSI line helpers, always with owner-only
 * read and write permissions. load creates an empty file when none exists; otherwise it reads the
 * lines in groups of seven, and the last group wins. save writes the five values back.
 */
#include "core/shell/ProxyFile.h"

#include "core/shell/TextFiles.h"

#include <QFileInfo>

namespace core {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr qsizetype kGroupSize = 7;

} // namespace

ProxyFile ProxyFile::load(const QString& path) {
    ProxyFile contents;
    if (!QFileInfo::exists(path)) {
        writeAnsiLines(path, {}, kOwnerOnly);
        return contents;
    }
    const QStringList lines = readAnsiLines(path);
    for (qsizetype group = 0; group < lines.size(); group += kGroupSize) {
        const auto line = [&lines, group](qsizetype n) {
            return lines.value(group + n).trimmed();
        };
        contents.proxy = {line(0), line(1), line(2), line(3)};
        // Only the exact word left after trimming ticks the option; any other text or a blank line
        // leaves it off.
        contents.downloadFtp = line(4) == QLatin1String("DOWNLOADFTP");
    }
    return contents;
}

void ProxyFile::save(const QString& path) const {
    writeAnsiLines(path,
                   {proxy.server, proxy.port, proxy.user, proxy.password,
                    downloadFtp ? QStringLiteral("DOWNLOADFTP") : QString()},
                   kOwnerOnly);
}

} // namespace core
