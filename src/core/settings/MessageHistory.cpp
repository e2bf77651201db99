#include "core/settings/MessageHistory.h"

#include "core/settings/TextFiles.h"

#include <QDir>
#include <QFileInfo>

namespace core {

QString MessageHistory::separator() {
    return QString(81, QLatin1Char('-'));
}

void MessageHistory::add(const QString& message) {
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines.append(text.split(QLatin1Char('\n')));
}

bool MessageHistory::isBlank() const {
    return std::all_of(m_lines.cbegin(), m_lines.cend(),
                       [](const QString& line) { return line.trimmed().isEmpty(); });
}

void MessageHistory::save(const QString& path) const {
    writeAnsiLines(path, m_lines);
}

QString MessageHistory::logFileName(const QDateTime& now) {
    return QStringLiteral("LOG_") + now.toString(QStringLiteral("yyyyMMdd_HHmm")) +
           QStringLiteral(".TXT");
}

QString MessageHistory::writeLog(const QString& veltIniFolder, const QDateTime& now) const {
    if (isBlank())
        return {};
    const QString path = PastaLog(veltIniFolder) + logFileName(now);
    save(path);
    return path;
}

QString PastaLog(const QString& base) {
    const QString separator =
        base.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
    const QString candidate = base + QStringLiteral("DownloadLog") + separator;
    if (!QFileInfo(candidate).isDir())
        QDir().mkpath(candidate);
    return QFileInfo(candidate).isDir() ? candidate : base;
}

} // namespace core
