/*
 * Opens the current year's system database on demand and reads two things from it: two CONTAS
 * settings of CONFIG_VELT, and the lock columns of CADCLI. Each reading method makes a fresh
 * connection through connect, queries in a transaction of its own and detaches before it returns,
 * so no connection outlives a call. If a query throws, the attachment's destructor detaches it
 * instead. connect reads Ano and Servidor from the VELT section of VELT.INI each time, so the next
 * call sees an edited file.
 */
#include "core/repository/YearlyDatabaseConnection.h"

#include "core/repository/ClientLibraryChoice.h"
#include "core/repository/firebird/FirebirdAttachment.h"
#include "core/repository/firebird/FirebirdClient.h"
#include "core/repository/firebird/FirebirdStatement.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"
#include "core/support/Error.h"
#include "platform/Environment.h"

namespace core {
namespace {

// VALOR of a row of CONFIG_VELT.
QString settingValue(FirebirdAttachment& connection, const QString& sql) {
    FirebirdTransaction transaction(connection);
    FirebirdStatement statement(transaction, sql);
    FirebirdCursor rows = statement.open();
    // When no row matches, the result is an empty string, and the caller takes that as the
    // setting's value.
    if (!rows.next())
        return {};
    // The query selects A.*, so VALOR is found by its name rather than by its position.
    return rows.text(rows.column(QStringLiteral("VALOR")));
}

} // namespace

YearlyDatabaseConnection::YearlyDatabaseConnection(const platform::Environment& environment,
                                                   UpdaterConfig config, QString defaultClient)
    : m_environment(environment)
    , m_config(std::move(config))
    , m_defaultClient(std::move(defaultClient)) {}

FirebirdAttachment YearlyDatabaseConnection::connect() const {
    const InstallationPaths paths(m_environment);
    const IniFile ini(paths.veltIniPath());
    const QString section = QStringLiteral("VELT");
    const QString ano = ini.readString(section, QStringLiteral("Ano"));
    const QString servidor = ini.readString(section, QStringLiteral("Servidor"));

    FirebirdClient* client =
        FirebirdClient::load(ClientLibraryChoice(m_environment, m_defaultClient).chosen());
    if (client == nullptr)
        throw Error(QStringLiteral("Não foi possível carregar a biblioteca do Firebird."));
    // The connection is embedded only when Servidor is empty. The role, the empty character set
    // (which the parameter block leaves out) and dialect 3 are fixed.
    const ConnectionParameters parameters{paths.CaminhoSistema(QStringLiteral("B")) +
                                              QStringLiteral("VELT") + ano + QStringLiteral(".FDB"),
                                          m_config.repositoryUser,
                                          m_config.repositoryPassword,
                                          QStringLiteral("RoleName"),
                                          {},
                                          3,
                                          servidor.isEmpty()};
    return FirebirdAttachment::attach(*client, parameters);
}

YearlyDatabase::DetailSettings YearlyDatabaseConnection::detailSettings() {
    FirebirdAttachment connection = connect();
    DetailSettings settings;
    settings.receitaDetalhe = settingValue(
        connection, QStringLiteral("SELECT A.* FROM CONFIG_VELT A WHERE A.modulo = 'CONTAS' AND "
                                   "A.parametro = 'RECEITA_DETALHE' "));
    settings.ctaPagDesco = settingValue(
        connection, QStringLiteral("SELECT A.* FROM CONFIG_VELT A WHERE A.modulo = 'CONTAS' AND "
                                   "A.parametro = 'CTA_PAG_DESCO' "));
    // Detaching explicitly, rather than leaving it to the destructor, lets a failed detach reach
    // the caller through the status check.
    connection.detach();
    return settings;
}

YearlyDatabase::MaintenanceLock YearlyDatabaseConnection::maintenanceLock() {
    FirebirdAttachment connection = connect();
    const QString sql = QStringLiteral("SELECT BLOQBANCO, BLOQNOME, BLOQMSG FROM CADCLI");
    MaintenanceLock lock;
    {
        FirebirdTransaction transaction(connection);
        FirebirdStatement statement(transaction, sql);
        FirebirdCursor rows = statement.open();
        // Only the first row of CADCLI is read. With no rows, the lock keeps its
        // default-constructed fields.
        if (rows.next())
            lock = {rows.text(0), rows.text(1), rows.text(2)};
    }
    connection.detach();
    return lock;
}

} // namespace core
