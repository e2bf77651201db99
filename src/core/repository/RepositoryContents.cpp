/*
 * Reads and maintains the ATUALIZACAO table for workstations. It lists the rows, streams a chosen
 * row's blob to a device, deletes that row, or extracts a file's first stored copy into a folder.
 * Each method uses one transaction of its own on the shared connection. Rows are matched by
 * upper-cased ARQUIVO, in CODIGO order.
 */
#include "core/repository/RepositoryContents.h"

#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/support/TextConversion.h"

#include <QDir>
#include <QSaveFile>
#include <optional>

namespace core {
namespace {

// A version the repository's writers left unreadable matches none.
bool sameVersion(const QString& stored, double versao) {
    try {
        // The comparison is exact double equality with the stored VERSAO text as toFloat reads it.
        return toFloat(stored) == versao;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

std::vector<StoredFile> RepositoryContents::list() {
    FirebirdTransaction transaction(m_connection);
    FirebirdStatement statement(
        transaction, QStringLiteral("SELECT ARQUIVO, VERSAO, VERSAOSTR, NOMEARQSALVO, EXTARQSALVO, "
                                    "OCTET_LENGTH(ARQUIVOSALVO) FROM ATUALIZACAO ORDER BY CODIGO"));
    FirebirdCursor rows = statement.open();
    std::vector<StoredFile> files;
    while (rows.next())
        files.push_back({rows.text(0), rows.text(1), rows.text(2), rows.text(3), rows.text(4),
                         rows.integer(5)});
    return files;
}

// The first row in CODIGO order that matches both the version and the stored name wins. Its size
// goes to sizeChecked before readBlob runs, so a refusal throws before any byte reaches into.
bool RepositoryContents::writeStoredFile(const QString& arquivo, double versao,
                                         const QString& storedName, QIODevice& into,
                                         const std::function<void(qint64 size)>& sizeChecked) {
    FirebirdTransaction transaction(m_connection);
    FirebirdStatement statement(
        transaction,
        QStringLiteral("SELECT VERSAO, NOMEARQSALVO, EXTARQSALVO, OCTET_LENGTH(ARQUIVOSALVO), "
                       "ARQUIVOSALVO FROM "
                       "ATUALIZACAO WHERE UPPER(ARQUIVO) = CAST(? AS VARCHAR(8000) "
                       "CHARACTER SET WIN1252) ORDER BY CODIGO"));
    // The name is upper-cased to meet UPPER(ARQUIVO), which makes the match ignore letter case.
    FirebirdCursor rows = statement.open({arquivo.toUpper()});
    while (rows.next()) {
        // The stored name is NOMEARQSALVO followed by EXTARQSALVO. For example, "ABC" and ".EXE"
        // give "ABC.EXE".
        const QString name = rows.text(1) + rows.text(2);
        if (!sameVersion(rows.text(0), versao) ||
            name.compare(storedName, Qt::CaseInsensitive) != 0)
            continue;
        const qint64 size = rows.integer(3);
        sizeChecked(size);
        rows.readBlob(4, into, size);
        return true;
    }
    return false;
}

void RepositoryContents::removeStoredFile(const QString& arquivo, double versao,
                                          const QString& storedName) {
    FirebirdTransaction transaction(m_connection);
    std::optional<qint64> codigo;
    {
        FirebirdStatement statement(
            transaction, QStringLiteral("SELECT CODIGO, VERSAO, NOMEARQSALVO, EXTARQSALVO FROM "
                                        "ATUALIZACAO WHERE UPPER(ARQUIVO) = CAST(? AS "
                                        "VARCHAR(8000) CHARACTER SET WIN1252) ORDER BY CODIGO"));
        FirebirdCursor rows = statement.open({arquivo.toUpper()});
        while (!codigo && rows.next()) {
            const QString name = rows.text(2) + rows.text(3);
            if (sameVersion(rows.text(1), versao) &&
                name.compare(storedName, Qt::CaseInsensitive) == 0)
                codigo = rows.integer(0);
        }
    }
    if (!codigo)
        return;
    FirebirdStatement(transaction, QStringLiteral("DELETE FROM ATUALIZACAO WHERE CODIGO = ?"))
        .execute({*codigo});
    transaction.commit();
}

// Only the first row in CODIGO order is written, whatever its version.
QString RepositoryContents::extract(const QString& arquivo, const QString& folder) {
    FirebirdTransaction transaction(m_connection);
    FirebirdStatement statement(
        transaction, QStringLiteral("SELECT NOMEARQSALVO, EXTARQSALVO, ARQUIVOSALVO FROM "
                                    "ATUALIZACAO WHERE UPPER(ARQUIVO) = CAST(? AS VARCHAR(8000) "
                                    "CHARACTER SET WIN1252) ORDER BY CODIGO"));
    FirebirdCursor rows = statement.open({arquivo.toUpper()});
    if (!rows.next())
        throw Error(QStringLiteral("O repositório não tem o arquivo ") + arquivo);

    // The stored name comes from a database the whole network writes: it may
    // only name a file inside the folder.
    const QString name = rows.text(0) + rows.text(1);
    if (!isPlainFileName(name))
        throw Error(QStringLiteral("O nome gravado no repositório não é um nome de arquivo: ") +
                    name);
    // mkpath also succeeds when the folder already exists, and it creates any missing parent
    // folders.
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Não é possível criar o diretório: ") + folder);
    const QString path = QDir(folder).filePath(name);
    // QSaveFile writes to a temporary file and replaces path only on commit. When reading the blob
    // throws, an earlier file at path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Não é possível criar o arquivo \"%1\". %2")
                        .arg(path, file.errorString()));
    rows.readBlob(2, file);
    if (!file.commit())
        throw Error(QStringLiteral("Não é possível gravar o arquivo \"%1\". %2")
                        .arg(path, file.errorString()));
    return path;
}

} // namespace core
