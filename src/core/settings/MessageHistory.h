#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace core {

// The message history of unattended work: one added line per message (a
// message with line breaks shows as several lines). Written as a log file
// when the program ends, and savable by the user.
class MessageHistory {
public:
    // A separator line of 81 "-".
    static QString separator();

    void add(const QString& message);
    void clear() { m_lines.clear(); }
    const QStringList& lines() const { return m_lines; }
    // True when the history holds nothing but blanks and line breaks.
    bool isBlank() const;

    // Writes every line to path, replacing an existing file. Throws Error.
    void save(const QString& path) const;
    // Writes the log file of this run into PastaLog(veltIniFolder), unless the
    // history is blank. Returns the file written, or an empty text. Throws
    // Error.
    QString writeLog(const QString& veltIniFolder, const QDateTime& now) const;

    // "LOG_" + YYYYMMDD + "_" + HHMM + ".TXT".
    static QString logFileName(const QDateTime& now);

private:
    QStringList m_lines;
};

// base + "DownloadLog" + separator, created when missing ("/" when base
// contains one, otherwise a backslash); base itself when it cannot be made.
// With the superuser's rights, base passes the trust rule before anything
// is made there, and the folder returned after; throws Error otherwise.
QString PastaLog(const QString& base);

} // namespace core
