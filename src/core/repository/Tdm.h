#pragma once

#include "core/repository/ClientLibraryChoice.h"
#include "core/repository/RepositoryLocation.h"
#include "core/repository/StoreOutcome.h"
#include "core/repository/firebird/FirebirdAttachment.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Environment;
class FolderLock;
} // namespace platform

namespace core {

class FirebirdTransaction;
class Notifier;

// The update repository: the Firebird database TABEXE.FDB in the
// table-definitions folder, where every downloaded file is kept for the
// installation's other workstations. One object for the whole run, holding
// one connection that stays open between runs.
//
// With no server configured the repository is a local file opened by the
// embedded engine; with one, the same calls talk to it over TCP.
class Tdm {
public:
    static constexpr const char* kDatabaseFile = "TABEXE.FDB";
    // Beside an embedded repository: held while it is opened or created.
    static constexpr const char* kCreationLockFile = "TABEXE.lck";

    // The version text of an installed file ("a.b.c.d", "0" when none).
    using VersionReader = std::function<QString(const QString& path)>;
    // Shows the error of a failed write (traduzErroBanco).
    using WriteErrorHandler = std::function<void(const QString& message)>;

    struct Services {
        const platform::Environment& environment;
        Notifier& notifier;
        VersionReader versionOf;
        WriteErrorHandler writeError;
    };

    Tdm(Services services, UpdaterConfig config,
        QString defaultClient = QLatin1String(FirebirdClient::kDefaultLibrary));
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // True when the repository is open and storing is allowed.
    bool conexaoOK() const { return m_conexaoOK; }
    // Changes that failed in the last write.
    qint32 Erros() const { return m_erros; }

    // Opens the repository, creating it first when it is missing. A failed
    // open is swallowed (conexaoOK keeps its value); a failure while creating
    // reaches the caller.
    void conexaoTabEXE();
    // Reopens the repository and, when it cannot be opened, creates it on
    // the server servidor (empty: this machine); nothing is created on a
    // server that was not reached. True when it was opened. A creation that
    // fails throws DatabaseError saying why, once, before any table is made.
    // With the superuser's rights, nothing is opened, created or locked in a
    // repository file or folder that fails the trust rule (lastOpenError
    // says why).
    bool Verifica_BDTabEXE(const QString& servidor);

    // Stores the file of one catalogue record unless the repository already
    // holds this version; says what became of the file.
    StoreOutcome salvaNoBancoEXE(const QString& caminhoArq, const QString& arquivo,
                                 const QString& descricao, const QString& versao,
                                 const QString& versaoStr, const QString& data, const QString& hora,
                                 const QString& tamanho, const QString& estado,
                                 const QString& usuario, const QDateTime& dataHoraUpload);
    // Stores a file of a signed publication (its manifest, its signature),
    // which carries no version of its own, at the publication's sequence,
    // in place of an earlier one.
    StoreOutcome storePublicationFile(const QString& path, const QString& arquivo,
                                      quint64 sequence);

    // Opens the repository without creating it; throws DatabaseError (in
    // Portuguese when the server was not reached, the repository does not
    // exist yet or the system refused its file), or Error when the open was
    // cancelled after a message, or the folder of a repository on this
    // machine is missing or, with the superuser's rights, it or the file
    // fails the trust rule.
    void open();
    void close();
    bool isOpen() const { return m_connection.isOpen(); }
    // Why the last open failed (the server's message, for instance that
    // another program holds the file).
    const QString& lastOpenError() const { return m_lastOpenError; }
    // The repository's file on this machine when the embedded engine opens
    // it; empty for a repository on a server. Throws Error when VELT.INI
    // cannot say where it lives.
    QString localDatabaseFile() const;
    // The open connection, for reading the stored files.
    FirebirdAttachment& connection() { return m_connection; }

    // Whether the open repository's forced writes are on: each page written
    // waits until it is on the disk. Throws DatabaseError.
    bool forcedWrites();
    // Switches the forced writes of the repository on this machine through
    // a connection of its own; connections opened before keep the mode they
    // were opened with. False when that failed: only the repository's owner
    // may switch them.
    bool setForcedWrites(bool on);

private:
    // The fields of a stored row, as the catalogue gives them.
    struct RowFields {
        QString arquivo;
        QString descricao;
        QString versao;
        QString data;
        QString hora;
        QString tamanho;
        QString estado;
        QString usuario;
        QDateTime dataHoraUpload;
    };
    StoreOutcome storeRow(const QString& stored, const RowFields& fields,
                          const std::function<QString()>& versionOfFile);

    FirebirdClient* client() const;
    ConnectionParameters repositoryParameters() const;
    bool familyWorkstation() const;
    bool openFailureReported(bool cancelled);
    QString repositoryFolder() const;
    QString openFailureText(const DatabaseError& error) const;

    void conTabEXEBeforeConnect();
    void conTabEXEAfterConnect();
    bool ensureDatabaseUser(const QString& servidor) const;
    std::unique_ptr<platform::FolderLock> lockCreation() const;
    void createRepository(const QString& servidor);
    QString administratorRefusal(const QString& servidor) const;
    std::optional<DatabaseError> createDatabase(const ConnectionParameters& owner) const;
    std::optional<DatabaseError> grantCreationRight(const ConnectionParameters& owner) const;

    void repairTable(std::optional<FirebirdTransaction>& transaction);
    std::unique_ptr<platform::FolderLock> writingTurn() const;
    bool storingPossible();

    Services m_services;
    UpdaterConfig m_config;
    RepositoryLocation m_location;
    ClientLibraryChoice m_clientLibraries;
    QString m_clientLibrary;
    QString m_database;
    bool m_embedded = true;
    FirebirdAttachment m_connection;
    QString m_lastOpenError;
    bool m_conexaoOK = false;
    qint32 m_erros = 0;
    // The closed repository has been reported since the last open attempt.
    bool m_closedReported = false;
};

} // namespace core
