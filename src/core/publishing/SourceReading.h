#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace core::publishing {

// The size and SHA-256 of a file, taken as it is read.
struct SourceDigest {
    qint64 size = 0;
    QByteArray sha256;

    bool operator==(const SourceDigest&) const = default;
};

// An open file that is closed with its owner.
class OpenFile {
public:
    // Opens a regular file for reading (following links when allowed);
    // throws Error naming the file, with action ("ler o módulo").
    OpenFile(const QString& path, const QString& action, bool followLinks);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const QString& path() const { return m_path; }
    int descriptor() const { return m_fd; }
    qint64 size() const { return m_size; }
    // The last-write time, in milliseconds since 1970 (UTC).
    qint64 modifiedMs() const { return m_modifiedMs; }
    // Who may read, write and run it (the mode's 0777 bits).
    unsigned permissions() const { return m_permissions; }

    // Reads the file from where it stands to its end, in blocks handed to
    // consume; returns what was read. Throws Error naming the file when it
    // cannot be read or its size is not the one it had when opened.
    SourceDigest readAll(const std::function<void(QByteArrayView)>& consume);
    // Throws Error naming the file when its size or last-write time is no
    // longer the one it had when opened (another program wrote it since).
    void requireUnchanged() const;

private:
    QString m_path;
    QString m_action;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_modifiedMs = 0;
    unsigned m_permissions = 0;
};

} // namespace core::publishing
