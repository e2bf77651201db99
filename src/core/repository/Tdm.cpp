#include "core/repository/Tdm.h"

#include "core/errors/EngineFailures.h"
#include "core/errors/ErrorTranslation.h"
#include "core/repository/CreationScript.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/repository/firebird/FirebirdServices.h"
#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/support/Error.h"
#include "core/support/Notifier.h"
#include "platform/Environment.h"
#include "platform/FolderLock.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace core {
namespace {

const QString kDatabaseCaption = QStringLiteral("Erro na Base de Dados");
const QString kAdministrator = QStringLiteral("SYSDBA");
const QString kRole = QStringLiteral("RoleName");
const QString kCharacterSet = QStringLiteral("WIN1252");
// The server's "no permission" status.
constexpr qint64 kNoPrivilege = 335544352;
// The server's "user name and password are not defined" status.
constexpr qint64 kLoginRefused = 335544472;

const QString kConfigColumns = QStringLiteral(
    "SELECT C.RDB$RELATION_NAME, C.RDB$FIELD_NAME AS FIELD_NAME FROM RDB$RELATION_FIELDS C "
    "WHERE C.RDB$RELATION_NAME = 'CONFIG'");
const QString kCreateConfig = QStringLiteral(
    "CREATE TABLE CONFIG (     NOMEPARAM       V50 NOT NULL,     VALOR           VARCHAR(1) )");
const QString kConfigKey =
    QStringLiteral("ALTER TABLE CONFIG ADD CONSTRAINT PK_CONFIG PRIMARY KEY (NOMEPARAM)");
const QString kStoringSwitchedOff =
    QStringLiteral("SELECT NOMEPARAM, VALOR FROM CONFIG WHERE NOMEPARAM = "
                   "'ATUALIZA_PELO_COMPARTILHAMENTO' AND VALOR = 'S'");

// The notice of a missing library of the database access: the name of the
// library and, for the access layer, what the installation should do.
Notice missingLibrary(const QString& name, bool withSolution) {
    QString text =
        QStringLiteral("Um arquivo DLL necessário para o correto funcionamento do sistema não foi "
                       "encontrado (") +
        name + QStringLiteral(") !!!");
    if (withSolution)
        text += QStringLiteral(" \r\rSOLUÇÃO:\rMarque a opção \"Biblioteca para Conexão Nova "
                               "(Apoio)\".");
    return {kDatabaseCaption, text, NoticeIcon::Error, false};
}

// An open stopped before the engine was asked, after a message of its own.
class OpenCancelled : public Error {
public:
    using Error::Error;
};

bool hasRows(FirebirdAttachment& connection, const QString& sql) {
    FirebirdTransaction transaction(connection);
    FirebirdStatement statement(transaction, sql);
    return statement.open().next();
}

// Runs one statement in a transaction of its own, ignoring its failure.
void executeOptional(FirebirdAttachment& connection, const QString& sql) {
    try {
        FirebirdTransaction transaction(connection);
        FirebirdStatement(transaction, sql).execute();
        transaction.commit();
    } catch (const DatabaseError&) {
        // An optional step: the next one still runs.
    }
}

// With the superuser's rights, an embedded repository's file and its folder
// pass the trust rule before the engine attaches to or creates the file and
// before the lock file is made beside it: a user's link in the folder would
// otherwise lead the engine into a file of the superuser's.
std::optional<QString> untrustedRepository(const QString& file) {
    if (file.isEmpty() || !platform::hasSuperuserRights())
        return std::nullopt;
    if (const auto untrusted = platform::untrustedDatabaseReason(file))
        return QStringLiteral("com os direitos do superusuário, o repositório local não é aberto "
                              "nem criado onde outros usuários podem alterá-lo: %1")
            .arg(*untrusted);
    return std::nullopt;
}

} // namespace

Tdm::Tdm(Services services, UpdaterConfig config, QString defaultClient)
    : m_services(std::move(services))
    , m_config(std::move(config))
    , m_location(m_services.environment)
    , m_clientLibraries(m_services.environment, std::move(defaultClient)) {}

Tdm::~Tdm() = default;

FirebirdClient* Tdm::client() const {
    FirebirdClient* loaded = FirebirdClient::load(m_clientLibrary);
    if (loaded == nullptr)
        throw Error(QStringLiteral("Não foi possível carregar a biblioteca do Firebird: ") +
                    m_clientLibrary);
    return loaded;
}

ConnectionParameters Tdm::repositoryParameters() const {
    return {m_database, m_config.repositoryUser, m_config.repositoryPassword,
            kRole,      kCharacterSet,           3,
            m_embedded};
}

void Tdm::conexaoTabEXE() {
    Verifica_BDTabEXE(m_location.serverName());
    if (isOpen())
        return;
    try {
        open();
    } catch (const std::exception& error) {
        m_lastOpenError = describeError(error).message;
        close();
    }
}

bool Tdm::Verifica_BDTabEXE(const QString& servidor) {
    if (!m_clientLibraries.platformLibraryFound()) {
        m_services.notifier.notify(
            missingLibrary(m_clientLibraries.platformLibraryBesideProgram(), false));
        return false;
    }
    close();
    m_closedReported = false;
    try {
        if (const auto untrusted = untrustedRepository(localDatabaseFile())) {
            m_lastOpenError = *untrusted;
            return false;
        }
    } catch (const Error&) {
        // VELT.INI cannot say where the repository lives: the open says why.
    }
    // Two first runs at once would both find no repository and both create
    // it; the second waits here and opens what the first made.
    const auto creationLock = lockCreation();
    bool cancelled = false;
    bool unreachable = false;
    try {
        open();
        return true;
    } catch (const OpenCancelled& error) {
        m_lastOpenError = error.message();
        cancelled = true;
    } catch (const DatabaseError& error) {
        m_lastOpenError = error.message();
        unreachable = serverUnreachable(error);
    } catch (const std::exception& error) {
        m_lastOpenError = describeError(error).message;
    }
    // Nothing is created where no open has yet said where the repository
    // lives, nor on a server that was not reached: the open's failure says
    // why, and a creation would only fail again for the same reason.
    if (unreachable || familyWorkstation() || m_database.isEmpty() ||
        openFailureReported(cancelled))
        return false;
    createRepository(servidor);
    open();
    return true;
}

// The runs of this machine (and of workstations sharing the folder) that
// would create an embedded repository take turns on a lock file beside it.
// A folder where the lock file cannot be made cannot take the repository
// either: the open that follows says so. A repository on a server is made
// by the server, which refuses the second creation.
std::unique_ptr<platform::FolderLock> Tdm::lockCreation() const {
    try {
        if (!m_location.embedded())
            return nullptr;
        const QString folder = m_location.databaseFolder();
        if (!QFileInfo(folder).isDir())
            return nullptr;
        return platform::FolderLock::acquire(folder + QLatin1String(kCreationLockFile),
                                             std::chrono::minutes(2));
    } catch (const Error&) {
        // VELT.INI cannot say where the repository lives: the open says why.
        return nullptr;
    }
}

// The family's own workstations never create a repository.
bool Tdm::familyWorkstation() const {
    if (m_services.environment.debuggerAttached())
        return false;
    const QString domain =
        m_services.environment.variable(QStringLiteral("USERDOMAIN")).trimmed().toUpper();
    return domain == QLatin1String("TAVRELIN") || domain == QLatin1String("TAVRELINLOCAL");
}

// A repository on this machine is created only in an existing folder and
// where no file stands in its place: a file that cannot be opened (held by
// another engine, damaged, not a database) is never created over. Either
// failure is shown, unless the open was cancelled after a message of its
// own. True when the open failure ends here.
bool Tdm::openFailureReported(bool cancelled) {
    if (!m_embedded)
        return false;
    const bool folderMissing = !QFileInfo(repositoryFolder()).isDir();
    if (!folderMissing && !QFileInfo::exists(m_database))
        return false;
    if (!cancelled) {
        const QString text = folderMissing ? m_lastOpenError
                                           : QStringLiteral("O repositório \"%1\" não pôde ser "
                                                            "aberto:\r%2")
                                                 .arg(m_database, m_lastOpenError);
        m_services.notifier.beep();
        m_services.notifier.notify({QStringLiteral("Erro"), text, NoticeIcon::Error, false});
    }
    return true;
}

QString Tdm::localDatabaseFile() const {
    return m_location.embedded() ? m_location.databaseFolder() + QLatin1String(kDatabaseFile)
                                 : QString();
}

QString Tdm::repositoryFolder() const {
    return QFileInfo(m_database).absolutePath();
}

void Tdm::open() {
    if (isOpen())
        return;
    conTabEXEBeforeConnect();
    if (const auto untrusted = untrustedRepository(m_embedded ? m_database : QString()))
        throw Error(*untrusted);
    if (m_embedded && !QFileInfo(repositoryFolder()).isDir())
        throw Error(
            QStringLiteral("A pasta de definição das tabelas (TABDEF) não foi encontrada: ") +
            QDir::toNativeSeparators(repositoryFolder()));
    try {
        m_connection = FirebirdAttachment::attach(*client(), repositoryParameters());
    } catch (const DatabaseError& error) {
        throw DatabaseError(openFailureText(error), error.status());
    }
    try {
        conTabEXEAfterConnect();
    } catch (...) {
        close();
        throw;
    }
}

// Why the repository could not be opened, in words the user can act on: the
// server not reached, the repository not made yet, the system's reason why
// the file could not be opened; the engine's text for anything else.
QString Tdm::openFailureText(const DatabaseError& error) const {
    if (databaseFileMissing(error))
        return QStringLiteral("ele ainda não existe (%1)")
            .arg(QDir::toNativeSeparators(m_database));
    return engineFailureText(error, m_embedded ? QString() : m_location.serverName());
}

void Tdm::close() {
    try {
        m_connection.detach();
    } catch (const DatabaseError&) {
        // The connection is released all the same.
    }
}

void Tdm::conTabEXEBeforeConnect() {
    // The database access is built into the program; what an installation
    // can lack is the client library that VELT.INI names in its place.
    const QString dll = m_clientLibraries.named();
    if (!dll.isEmpty() && FirebirdClient::load(m_clientLibraries.path(dll)) == nullptr) {
        m_services.notifier.notify(missingLibrary(dll, true));
        throw OpenCancelled(QStringLiteral("Conexão com o repositório cancelada."));
    }
    ensureDatabaseUser(m_location.serverName());
    m_database = m_location.databaseFolder() + QLatin1String(kDatabaseFile);
    m_embedded = m_location.embedded();
    m_clientLibrary = m_clientLibraries.chosen();
}

void Tdm::conTabEXEAfterConnect() {
    if (!hasRows(m_connection, kConfigColumns)) {
        executeOptional(m_connection, kCreateConfig);
        executeOptional(m_connection, kConfigKey);
    }
    m_conexaoOK = true;
    if (hasRows(m_connection, kConfigColumns) && hasRows(m_connection, kStoringSwitchedOff))
        m_conexaoOK = false;
}

// Makes sure the repository's user exists on the server. The embedded engine
// checks no users, so a repository on this machine needs none. False when
// the server refused its administrator: the user could not be looked for.
bool Tdm::ensureDatabaseUser(const QString& servidor) const {
    if (servidor.isEmpty())
        return true;
    try {
        FirebirdClient* loaded = FirebirdClient::load(m_clientLibraries.chosen());
        if (loaded == nullptr)
            return true;
        FirebirdServices services(*loaded, servidor, kAdministrator,
                                  m_config.administratorPassword);
        if (!services.userNames().contains(m_config.repositoryUser))
            services.addUser(m_config.repositoryUser, m_config.repositoryPassword);
    } catch (const DatabaseError& error) {
        // Nobody is told here: the open that follows reports what matters,
        // and a creation refused for want of the user says why.
        return error.serverCode() != kLoginRefused;
    } catch (const std::exception&) {
        // Left to the open, likewise.
    }
    return true;
}

// The engine's failures reach the user inside a sentence that says what was
// being done, in Portuguese where the program knows them (the server not
// reached, the system's reason why the file could not be made). A server
// that refused both its administrator and the unknown user is told in words
// that name the setting to fill. A database that could not be made ends the
// creation: the caller tells its failure once, and no table is attempted.
void Tdm::createRepository(const QString& servidor) {
    const QString server = m_embedded ? QString() : servidor;
    const bool administratorAccepted = ensureDatabaseUser(servidor);
    const ConnectionParameters owner{
        m_database, m_config.repositoryUser, m_config.repositoryPassword, {}, {}, 3, m_embedded};
    std::optional<DatabaseError> failure = createDatabase(owner);
    if (failure && failure->serverCode() == kNoPrivilege) {
        const std::optional<DatabaseError> refused = grantCreationRight(owner);
        if (!refused)
            failure = createDatabase(owner);
        else if (databaseFileFailure(*refused))
            // The administrator could not make a file there either: the
            // folder, not the right, is what stops the creation.
            failure = refused;
    }
    if (failure && !administratorAccepted && failure->serverCode() == kLoginRefused)
        failure = DatabaseError(administratorRefusal(servidor), kLoginRefused);
    if (failure) {
        m_services.notifier.beep();
        throw DatabaseError(
            QStringLiteral("Não foi possível criar o repositório %1: %2")
                .arg(QDir::toNativeSeparators(m_database), engineFailureText(*failure, server)),
            failure->status());
    }
    ConnectionParameters schema = owner;
    schema.characterSet = kCharacterSet;
    try {
        FirebirdAttachment connection = FirebirdAttachment::attach(*client(), schema);
        runScript(connection, repositoryCreationScript());
        connection.detach();
    } catch (const DatabaseError& error) {
        throw DatabaseError(
            QStringLiteral("Não foi possível criar as tabelas do repositório %1: %2")
                .arg(QDir::toNativeSeparators(m_database), engineFailureText(error, server)),
            error.status());
    }
}

QString Tdm::administratorRefusal(const QString& servidor) const {
    return QStringLiteral("o servidor Firebird %1 recusou o administrador %2 com a senha "
                          "configurada. Informe a senha do administrador desse servidor na "
                          "chave SenhaAdministrador da seção [Repositorio] de %3.")
        .arg(servidor, kAdministrator,
             QDir::toNativeSeparators(m_services.environment.programFolder() +
                                      QStringLiteral("atualizador.ini")));
}

// The database with forced writes and dialect 3, owned by the repository's
// user; the server's refusal when it fails. Its pages are the largest the
// engine makes: a stored file takes half the page writes of 8 KB pages,
// each waiting for the disk while forced writes are on.
std::optional<DatabaseError> Tdm::createDatabase(const ConnectionParameters& owner) const {
    try {
        FirebirdAttachment::create(*client(), owner, CreationParameters{16384, true}).detach();
        return std::nullopt;
    } catch (const DatabaseError& error) {
        return error;
    }
}

// A Firebird 3 server lets only its administrator create databases until he
// grants others the right. The administrator grants it to the repository's
// user through a database made in the repository's place and dropped again.
// Nothing when the right was granted; otherwise why not.
std::optional<DatabaseError> Tdm::grantCreationRight(const ConnectionParameters& owner) const {
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (m_embedded || !plainName.match(owner.user).hasMatch())
        return DatabaseError(
            QStringLiteral("o usuário %1 não recebe o direito de criar bancos").arg(owner.user));
    ConnectionParameters administrator = owner;
    administrator.user = kAdministrator;
    administrator.password = m_config.administratorPassword;
    try {
        FirebirdAttachment scratch = FirebirdAttachment::create(*client(), administrator, {});
        {
            FirebirdTransaction transaction(scratch);
            FirebirdStatement(transaction,
                              QStringLiteral("GRANT CREATE DATABASE TO USER ") + owner.user)
                .execute();
            transaction.commit();
        }
        scratch.dropDatabase();
        return std::nullopt;
    } catch (const DatabaseError& error) {
        return error;
    } catch (const std::exception& error) {
        return DatabaseError(errorMessage(error));
    }
}

} // namespace core
