/*
 * Keeps the lines of unattended work's messages in memory and writes them out as ANSI text through
 * writeAnsiLines. writeLog returns at once for a blank history; otherwise it asks PastaLog for the
 * folder and names the file after the minute in now. PastaLog checks the trust rule on the base
 * before creating DownloadLog in it, then checks the folder it returns.
 */
#include "core/settings/MessageHistory.h"

#include "core/settings/TextFiles.h"
#include "core/support/Error.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFileInfo>

namespace core {
namespace {

// With the superuser's rights, nothing is made or written where another
// user could lead it: neither in a folder he may change nor through his
// link in one.
void requireTrustedLogPlace(const QString& folder) {
    // The check returns a text naming the place it refuses, or nothing; that text goes into the
    // message.
    if (const auto untrusted = platform::untrustedForPrivilegedWork(folder))
        throw Error(QStringLiteral("O registro das mensagens não foi gravado, pois com os direitos "
                                   "do superusuário nada é gravado onde outros usuários podem "
                                   "alterar: %1.")
                        .arg(*untrusted));
}

} // namespace

QString MessageHistory::separator() {
    return QString(81, QLatin1Char('-'));
}

void MessageHistory::add(const QString& message) {
    QString text = message;
    // Pairs are replaced first, so "\r\n" becomes one break and not two: "a\r\nb\rc" gives the
    // lines a, b and c. An empty message adds one empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines.append(text.split(QLatin1Char('\n')));
}

bool MessageHistory::isBlank() const {
    // An empty history also counts as blank, since all_of holds over no lines.
    return std::all_of(m_lines.cbegin(), m_lines.cend(),
                       [](const QString& line) { return line.trimmed().isEmpty(); });
}

void MessageHistory::save(const QString& path) const {
    writeAnsiLines(path, m_lines);
}

QString MessageHistory::logFileName(const QDateTime& now) {
    // Minutes only: two runs ending in the same minute name the same file, and the later save
    // replaces it.
    return QStringLiteral("LOG_") + now.toString(QStringLiteral("yyyyMMdd_HHmm")) +
           QStringLiteral(".TXT");
}

QString MessageHistory::writeLog(const QString& veltIniFolder, const QDateTime& now) const {
    // Returning before PastaLog means a blank history creates no folder.
    if (isBlank())
        return {};
    const QString path = PastaLog(veltIniFolder) + logFileName(now);
    save(path);
    return path;
}

QString PastaLog(const QString& base) {
    requireTrustedLogPlace(base);
    const QString separator =
        base.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
    const QString candidate = base + QStringLiteral("DownloadLog") + separator;
    if (!QFileInfo(candidate).isDir())
        QDir().mkpath(candidate);
    const QString folder = QFileInfo(candidate).isDir() ? candidate : base;
    // Checked again, since the folder may have just been made, or may be base itself.
    requireTrustedLogPlace(folder);
    return folder;
}

} // namespace core
