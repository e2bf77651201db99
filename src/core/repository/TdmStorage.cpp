// Storing a catalogue file in the repository (Tdm::salvaNoBancoEXE).

#include "core/errors/ErrorTranslation.h"
#include "core/repository/Tdm.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/support/Error.h"
#include "core/support/Notifier.h"
#include "core/support/TextConversion.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {
namespace {

const QString kDuplicateNames = QStringLiteral(
    "SELECT ARQUIVO, COUNT(ARQUIVO) AS TOTAL FROM ATUALIZACAO GROUP BY ARQUIVO HAVING "
    "COUNT(ARQUIVO) > 1");
const QString kRowsWithoutVersion =
    QStringLiteral("SELECT ARQUIVO FROM ATUALIZACAO WHERE (COALESCE(VERSAO, '0') = '0')");
// A row that cannot be told apart by its version, or one of a file that a
// later row holds too: no workstation can take it for its file.
const QString kUnusableRow = QStringLiteral(
    "COALESCE(A.VERSAO, '0') = '0' OR EXISTS (SELECT 1 FROM ATUALIZACAO B WHERE B.ARQUIVO = "
    "A.ARQUIVO AND B.CODIGO > A.CODIGO)");
// The name is compared as plain text, every character standing for itself.
const QString kRowOfFile =
    QStringLiteral("SELECT CODIGO, COALESCE(VERSAO, '0') FROM ATUALIZACAO WHERE UPPER(ARQUIVO) = "
                   "CAST(? AS VARCHAR(8000) CHARACTER SET WIN1252)");
const QString kRowExists = QStringLiteral("SELECT CODIGO FROM ATUALIZACAO WHERE CODIGO = ?");
const QString kHighestCode = QStringLiteral("SELECT MAX(CODIGO) FROM ATUALIZACAO");
const QString kInsertRow = QStringLiteral(
    "INSERT INTO ATUALIZACAO (ARQUIVO, DESCRICAO, VERSAO, VERSAOSTR, DATA, HORA, TAMANHO, "
    "ESTADO, USUARIO, DATAHORAUPLOAD, ARQUIVOSALVO, NOMEARQSALVO, EXTARQSALVO, CODIGO) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kUpdateRow = QStringLiteral(
    "UPDATE ATUALIZACAO SET ARQUIVO = ?, DESCRICAO = ?, VERSAO = ?, VERSAOSTR = ?, DATA = ?, "
    "HORA = ?, TAMANHO = ?, ESTADO = ?, USUARIO = ?, DATAHORAUPLOAD = ?, ARQUIVOSALVO = ?, "
    "NOMEARQSALVO = ?, EXTARQSALVO = ? WHERE CODIGO = ?");

const QString kCancelled = QStringLiteral("Operação Cancelada!");

// Storing reserves the table for its writes, so that copies of the program
// storing at the same time take turns: each numbers its new row after rows
// the other has committed, and finds the file the other has just stored.
const QString kStoredTable = QStringLiteral("ATUALIZACAO");

constexpr qint64 kNewRow = -1;

bool hasRows(FirebirdTransaction& transaction, const QString& sql) {
    FirebirdStatement statement(transaction, sql);
    return statement.open().next();
}

// The zip archive beside the installed file when there is one, otherwise the
// installed file itself; empty when neither exists.
QString storedFileFor(const QString& caminhoArq) {
    const QFileInfo installed(caminhoArq);
    const QString suffix = installed.suffix();
    const QString base =
        suffix.isEmpty() ? caminhoArq : caminhoArq.left(caminhoArq.size() - suffix.size() - 1);
    const QString zip = base + QStringLiteral(".zip");
    if (QFileInfo::exists(zip))
        return zip;
    return QFileInfo::exists(caminhoArq) ? caminhoArq : QString();
}

// The version text with its separators removed, written as a whole number.
QString versionNumber(const QString& versionText) {
    QString digits = versionText;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.')).remove(QLatin1Char('/'));
    toFloat(digits);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits;
}

SqlValue dateValue(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::monostate{};
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' não é uma data válida").arg(text));
    return date;
}

SqlValue timeValue(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::monostate{};
    QTime time = QTime::fromString(trimmed, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(trimmed, QStringLiteral("HH:mm"));
    if (!time.isValid())
        throw ConversionError(QStringLiteral("'%1' não é uma hora válida").arg(text));
    return time;
}

SqlValue numberValue(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::monostate{};
    return toFloat(text);
}

SqlValue timestampValue(const QDateTime& value) {
    if (!value.isValid())
        return std::monostate{};
    return value;
}

// Edits the row numbered codigo when it exists, otherwise adds a row
// numbered after the highest one. values are the columns of the insert and
// update statements, without CODIGO.
void writeRow(FirebirdTransaction& transaction, qint64 codigo, std::vector<SqlValue> values) {
    const bool exists =
        codigo != kNewRow && FirebirdStatement(transaction, kRowExists).open({codigo}).next();
    if (!exists) {
        FirebirdStatement highest(transaction, kHighestCode);
        FirebirdCursor cursor = highest.open();
        codigo = (cursor.next() ? cursor.integer(0) : 0) + 1;
    }
    values.emplace_back(codigo);
    FirebirdStatement(transaction, exists ? kUpdateRow : kInsertRow).execute(values);
}

Notice attentionNotice(const QString& text) {
    return {QStringLiteral("Atenção"), text, NoticeIcon::Warning, false};
}

} // namespace

// A repository with duplicate names or rows without a version loses those
// rows, and only those: the other workstations' first source of modules
// keeps every file it can still serve. Said once, with the names. The repair
// commits the operation's transaction, and another one begins.
void Tdm::repairTable(std::optional<FirebirdTransaction>& transaction) {
    QStringList removed;
    try {
        if (!hasRows(*transaction, kDuplicateNames) && !hasRows(*transaction, kRowsWithoutVersion))
            return;
        m_erros = 0;
        {
            FirebirdStatement unusable(
                *transaction,
                QStringLiteral("SELECT A.ARQUIVO FROM ATUALIZACAO A WHERE ") + kUnusableRow);
            for (FirebirdCursor row = unusable.open(); row.next();)
                removed << row.text(0).trimmed();
        }
        FirebirdStatement(*transaction,
                          QStringLiteral("DELETE FROM ATUALIZACAO A WHERE ") + kUnusableRow)
            .execute();
        transaction->commit();
    } catch (const std::exception&) {
        // Rolled back as the transaction is replaced; the file is looked up
        // all the same.
        removed.clear();
    }
    transaction.emplace(m_connection, LockWait::Wait, kStoredTable);
    if (!removed.isEmpty())
        m_services.notifier.notify(attentionNotice(
            QStringLiteral("O repositório tinha registros sem versão ou repetidos, que foram "
                           "removidos: %1. Os demais arquivos guardados foram mantidos.")
                .arg(removed.join(QStringLiteral(", ")))));
}

// Copies of the program on this machine that store into its repository at
// the same time take turns on the lock file beside it, file by file, until
// the file's transaction ends: with forced writes off (while a batch is
// stored), the engine's table reservation alone let two of them read the
// rows as they were before the other's last commit, and number a new row
// alike. Without the lock file, the reservation is all there is.
std::unique_ptr<platform::FolderLock> Tdm::writingTurn() const {
    if (!m_embedded)
        return nullptr;
    return platform::FolderLock::acquire(
        QDir(repositoryFolder()).filePath(QLatin1String(kCreationLockFile)),
        std::chrono::minutes(2));
}

// Storing stays on while a later open fails, but a closed connection is
// never used: the first file offered is told that nothing is stored.
bool Tdm::storingPossible() {
    if (isOpen())
        return true;
    if (!m_closedReported)
        m_services.notifier.notify(attentionNotice(
            QStringLiteral("O repositório não está aberto: os arquivos não serão guardados.")));
    m_closedReported = true;
    return false;
}

bool Tdm::forcedWrites() {
    FirebirdTransaction transaction(m_connection);
    FirebirdStatement statement(transaction,
                                QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
    FirebirdCursor row = statement.open();
    return row.next() && row.integer(0) != 0;
}

bool Tdm::setForcedWrites(bool on) {
    try {
        const QString database = localDatabaseFile();
        FirebirdClient* loaded = FirebirdClient::load(m_clientLibraries.chosen());
        if (database.isEmpty() || loaded == nullptr)
            return false;
        FirebirdAttachment::setForcedWrites(
            *loaded,
            {database, m_config.repositoryUser, m_config.repositoryPassword, {}, {}, 3, true}, on);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The operation runs in one transaction of its own, from the repair check to
// the write, committed or rolled back before it returns.
StoreOutcome Tdm::salvaNoBancoEXE(const QString& caminhoArq, const QString& arquivo,
                                  const QString& descricao, const QString& versao, const QString&,
                                  const QString& data, const QString& hora, const QString& tamanho,
                                  const QString& estado, const QString& usuario,
                                  const QDateTime& dataHoraUpload) {
    if (!m_conexaoOK)
        return StoreOutcome::StoringOff;
    if (!storingPossible())
        return StoreOutcome::Closed;
    const QString stored = storedFileFor(caminhoArq);
    if (stored.isEmpty())
        return StoreOutcome::NoFile;
    return storeRow(
        stored, {arquivo, descricao, versao, data, hora, tamanho, estado, usuario, dataHoraUpload},
        [&] { return m_services.versionOf(caminhoArq).trimmed(); });
}

StoreOutcome Tdm::storePublicationFile(const QString& path, const QString& arquivo,
                                       quint64 sequence) {
    if (!m_conexaoOK)
        return StoreOutcome::StoringOff;
    if (!storingPossible())
        return StoreOutcome::Closed;
    if (!QFileInfo::exists(path))
        return StoreOutcome::NoFile;
    const QString number = QString::number(sequence);
    return storeRow(path,
                    {arquivo,
                     QStringLiteral("Publicação assinada"),
                     number,
                     {},
                     {},
                     {},
                     {},
                     {},
                     QDateTime::currentDateTime()},
                    [&] { return number; });
}

StoreOutcome Tdm::storeRow(const QString& stored, const RowFields& fields,
                           const std::function<QString()>& versionOfFile) {
    const auto turn = writingTurn();
    std::optional<FirebirdTransaction> transaction;
    transaction.emplace(m_connection, LockWait::Wait, kStoredTable);
    repairTable(transaction);

    const double catalogueVersion = toFloat(fields.versao);
    qint64 codigo = kNewRow;
    {
        FirebirdStatement lookup(*transaction, kRowOfFile);
        FirebirdCursor row = lookup.open({fields.arquivo.toUpper()});
        if (row.next()) {
            codigo = row.integer(0);
            if (catalogueVersion == toFloat(row.text(1)))
                return StoreOutcome::SameVersion;
        }
    }

    QString versionText = versionOfFile();
    if (versionText.isEmpty())
        versionText = QStringLiteral("0");
    const QString number = versionNumber(versionText);
    if (toFloat(number) == 0)
        return StoreOutcome::NoVersion;

    QFile file(stored);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não é possível abrir o arquivo \"%1\". %2")
                        .arg(stored, file.errorString()));
    const QFileInfo storedInfo(stored);
    const QString extension =
        storedInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + storedInfo.suffix();
    std::vector<SqlValue> row{fields.arquivo,
                              fields.descricao,
                              number,
                              versionText,
                              dateValue(fields.data),
                              timeValue(fields.hora),
                              numberValue(fields.tamanho),
                              fields.estado,
                              fields.usuario,
                              timestampValue(fields.dataHoraUpload),
                              &file,
                              storedInfo.completeBaseName(),
                              extension};

    try {
        m_erros = 0;
        try {
            writeRow(*transaction, codigo, std::move(row));
        } catch (const DatabaseError& error) {
            m_services.writeError(error.message());
            ++m_erros;
        }
        if (m_erros == 0) {
            transaction->commit();
            return StoreOutcome::Stored;
        }
        transaction->rollback();
        m_services.notifier.notify(attentionNotice(kCancelled));
    } catch (const std::exception& error) {
        transaction.reset();
        m_services.notifier.notify(attentionNotice(QStringLiteral("Erro:") +
                                                   describeError(error).message +
                                                   QStringLiteral("\r\r") + kCancelled));
    }
    return StoreOutcome::Failed;
}

} // namespace core
