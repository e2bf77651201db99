/*
 * Keeps the file's lines in memory and edits them as text. findSection gives a section's range,
 * from its header up to the next header. findKey finds a non-comment key line inside that range,
 * and reads parse the value from that line. Writes change the lines through setString and reach
 * the disk only through writeStrings, once per call.
 */
#include "core/settings/IniFile.h"

namespace core {
namespace {

bool isSectionHeader(const QString& line) {
    const QString trimmed = line.trimmed();
    // A line such as "[COFIG] ; note" counts as a header, and sectionName takes the text between
    // "[" and the first "]".
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'));
}

QString sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
}

bool isComment(const QString& line) {
    return line.trimmed().startsWith(QLatin1Char(';'));
}

QString keyOf(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

QString valueOf(const QString& line) {
    // Everything after the first "=" is the value, so "A=b=c" reads as "b=c". Quotes are removed
    // only when both ends carry the same one, so "'x" is kept as it is.
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
    , m_file(readTextFile(m_path)) {}

IniFile::Range IniFile::findSection(const QString& section) const {
    Range range;
    for (qsizetype i = 0; i < m_file.lines.size(); ++i) {
        if (!isSectionHeader(m_file.lines[i]))
            continue;
        // The next header closes the matched section, so a later section with the same name is
        // never searched, and reads and writes use the first one.
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (sectionName(m_file.lines[i]).compare(section, Qt::CaseInsensitive) == 0)
            range.header = i;
    }
    // The section runs to the end of the file; when no header matched, end is simply the line
    // count.
    range.end = m_file.lines.size();
    return range;
}

qsizetype IniFile::findKey(const Range& range, const QString& key) const {
    if (range.header < 0)
        return -1;
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (!isComment(m_file.lines[i]) &&
            keyOf(m_file.lines[i]).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const qsizetype line = findKey(findSection(section), key);
    return line < 0 ? defaultValue : valueOf(m_file.lines[line]);
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findKey(findSection(section), key) >= 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString& section,
                           const QList<std::pair<QString, QString>>& entries) {
    const QStringList before = m_file.lines;
    for (const auto& [key, value] : entries)
        setString(section, key, value);
    // A file that would not change is not written again: the check saves
    // the state at every start, and each writing waits for the disk.
    if (m_file.lines == before)
        return;
    writeTextFile(m_path, m_file);
}

void IniFile::setString(const QString& section, const QString& key, const QString& value) {
    const QString entry = key + QLatin1Char('=') + value;
    const Range range = findSection(section);
    if (range.header < 0) {
        // A missing section is appended with its key at the end of the file.
        m_file.lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else if (const qsizetype line = findKey(range, key); line >= 0) {
        m_file.lines[line] = entry;
    } else {
        // After the section's last non-blank line, before any blank separator.
        qsizetype insertAt = range.end;
        // For the lines "[LOCAL]", "TIPO=0", "" and "[COFIG]", end is 3 and the key goes in at 2,
        // which keeps the blank line before the next section.
        while (insertAt > range.header + 1 && m_file.lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        m_file.lines.insert(insertAt, entry);
    }
}

} // namespace core
