/*
 * Holds the repository's creation script and runs such scripts. scriptStatements splits a script
 * at lines ending in ";". runScript executes the statements, treating COMMIT or COMMIT WORK as a
 * commit point rather than as a statement.
 */
#include "core/repository/CreationScript.h"

#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"

#include <optional>

namespace core {

QString repositoryCreationScript() {
    // Every statement ends its last line with ";" and the statements are joined with blank lines,
    // so scriptStatements can split the script back into them.
    static const char* const statements[] = {
        "CREATE DOMAIN V20 AS VARCHAR(20) CHARACTER SET WIN1252 COLLATE WIN_PTBR;",
        "CREATE DOMAIN V50 AS VARCHAR(50) CHARACTER SET WIN1252 COLLATE WIN_PTBR;",
        "CREATE DOMAIN V200 AS VARCHAR(200) CHARACTER SET WIN1252 COLLATE WIN_PTBR;",
        "CREATE DOMAIN V255 AS VARCHAR(255) CHARACTER SET WIN1252 COLLATE WIN_PTBR;",
        "CREATE TABLE ATUALIZACAO (\n"
        "    CODIGO         INTEGER NOT NULL,\n"
        "    ARQUIVO        V50,\n"
        "    DESCRICAO      V255,\n"
        "    VERSAO         V20,\n"
        "    VERSAOSTR      V20,\n"
        "    DATA           DATE,\n"
        "    HORA           TIME,\n"
        "    TAMANHO        DOUBLE PRECISION,\n"
        "    ESTADO         VARCHAR(2),\n"
        "    USUARIO        V200,\n"
        "    DATAHORAUPLOAD TIMESTAMP,\n"
        "    ARQUIVOSALVO   BLOB SUB_TYPE 0 SEGMENT SIZE 4096,\n"
        "    NOMEARQSALVO   V50,\n"
        "    EXTARQSALVO    VARCHAR(10)\n"
        ");",
        "ALTER TABLE ATUALIZACAO ADD CONSTRAINT PK_ATUALIZACAO PRIMARY KEY (CODIGO);",
        "CREATE TABLE CONFIG (\n"
        "    NOMEPARAM       V50 NOT NULL,\n"
        "    VALOR           VARCHAR(1)\n"
        ");",
        "ALTER TABLE CONFIG ADD CONSTRAINT PK_CONFIG PRIMARY KEY (NOMEPARAM);",
        "COMMIT WORK;",
    };
    QStringList lines;
    for (const char* statement : statements)
        lines.append(QString::fromLatin1(statement));
    return lines.join(QStringLiteral("\n\n"));
}

// Only a ";" at the end of a line ends a statement; a ";" inside a line does not split. For
// example, "CREATE TABLE T (\n  A INT\n);" yields the single statement "CREATE TABLE T (\n  A
// INT\n)". Blank lines before a statement are skipped, while blank lines inside one are kept.
QStringList scriptStatements(const QString& script) {
    QStringList statements;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (current.isEmpty() && line.trimmed().isEmpty())
            continue;
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        current += line;
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            // The text is trimmed before the chop, so the chop removes the ";" itself and not
            // trailing whitespace.
            current.chop(1);
            statements.append(current);
            current.clear();
        }
    }
    // Trailing text with no ";" is still kept as a final statement.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

void runScript(FirebirdAttachment& attachment, const QString& script) {
    std::optional<FirebirdTransaction> transaction;
    for (const QString& statement : scriptStatements(script)) {
        if (statement.compare(QLatin1String("COMMIT WORK"), Qt::CaseInsensitive) == 0 ||
            statement.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
            // A commit with no open transaction is skipped. The next statement starts a fresh
            // transaction.
            if (transaction)
                transaction->commit();
            transaction.reset();
            continue;
        }
        if (!transaction)
            transaction.emplace(attachment, LockWait::NoWait);
        FirebirdStatement(*transaction, statement).execute();
    }
    // Statements after the last COMMIT are committed here.
    if (transaction)
        transaction->commit();
}

} // namespace core
