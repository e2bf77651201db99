#pragma once

#include <QString>
#include <functional>
#include <vector>

class QIODevice;

namespace core {

class FirebirdAttachment;

// One stored file of the repository, as the other workstations see it.
struct StoredFile {
    QString arquivo;
    QString versao;
    QString versaoStr;
    QString nomeArqSalvo;
    QString extArqSalvo;
    qint64 size = 0; // bytes of the stored content
};

// The reading side of the repository, for the workstations that take their
// updates from it.
class RepositoryContents {
public:
    explicit RepositoryContents(FirebirdAttachment& connection)
        : m_connection(connection) {}

    // Every stored file, in CODIGO order.
    std::vector<StoredFile> list();
    // Writes the stored file of the catalogue name arquivo (letter case
    // aside) into folder under its stored name; returns the path written.
    // Throws Error when the repository holds no such file.
    QString extract(const QString& arquivo, const QString& folder);
    // Streams into `into` the stored file of arquivo (letter case aside) at
    // the version number versao whose stored name is storedName (letter case
    // aside); the other rows of the file are passed over. Before anything is
    // read, sizeChecked is given the stored size and may throw to refuse the
    // file; no more than that size is ever written. False when there is no
    // such row. Throws DatabaseError, or Error when the file is refused.
    bool writeStoredFile(const QString& arquivo, double versao, const QString& storedName,
                         QIODevice& into, const std::function<void(qint64 size)>& sizeChecked);
    // Removes the row writeStoredFile would stream, so that the next storing
    // stores the file anew. Throws DatabaseError.
    void removeStoredFile(const QString& arquivo, double versao, const QString& storedName);

private:
    FirebirdAttachment& m_connection;
};

} // namespace core
