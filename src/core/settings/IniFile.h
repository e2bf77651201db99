#pragma once

#include "core/settings/TextFiles.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace core {

// An initialisation file read and written key by key, as the Windows profile
// functions do: section and key names compare without regard to case, values
// are trimmed (and lose one pair of surrounding quotes), and a write changes
// only its own line, keeping other sections, keys and comments. Every write
// that changes the file reaches the disk at once, replacing the file as a
// whole; one that changes nothing leaves it untouched. Text is in the
// ANSI code page with CRLF lines (see TextFile for a file marked as UTF-8).
class IniFile {
public:
    // Reads the file if it exists; a missing file reads as empty. Throws
    // Error when it exists but cannot be read.
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    bool hasKey(const QString& section, const QString& key) const;

    // Replaces the key's value in place, or adds the key at the end of its
    // section, or the section at the end of the file. Throws Error when the
    // file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    // The same for several keys of one section, in their order, with one
    // replacement of the file: it holds all of them or none.
    void writeStrings(const QString& section, const QList<std::pair<QString, QString>>& entries);

private:
    struct Range {
        qsizetype header = -1; // line of "[section]", -1 when missing
        qsizetype end = 0;     // one past the section's last line
    };
    Range findSection(const QString& section) const;
    qsizetype findKey(const Range& range, const QString& key) const;
    void setString(const QString& section, const QString& key, const QString& value);

    QString m_path;
    TextFile m_file;
};

} // namespace core
