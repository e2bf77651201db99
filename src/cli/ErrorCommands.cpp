/*
 * Implements traduz-erro, which prints the notices a user would have seen for an error. Options
 * build an ErrorDescription from a kind, an optional server code and a message, and they also
 * choose the handling window. By default the general translation runs for that window. With
 * --repositorio the message goes to the repository error translation instead, over a connection to
 * the yearly database. Each notice becomes one line on the output stream. Unknown words and
 * non-numeric codes end as usage errors.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/errors/ErrorTranslation.h"
#include "core/errors/RepositoryErrors.h"
#include "core/repository/YearlyDatabaseConnection.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/NoticeText.h"

namespace cli {
namespace {

// Maps the --tipo word to an error kind; the caller supplies "banco" when the option is absent.
core::ErrorKind errorKind(const QString& name) {
    if (name == QLatin1String("banco"))
        return core::ErrorKind::Database;
    if (name == QLatin1String("conversao"))
        return core::ErrorKind::Conversion;
    if (name == QLatin1String("acesso"))
        return core::ErrorKind::AccessViolation;
    if (name == QLatin1String("outro"))
        return core::ErrorKind::Other;
    throw UsageError{QStringLiteral("tipo de erro desconhecido: %1").arg(name)};
}

core::ExceptionHandler handler(const QString& name) {
    if (name == QLatin1String("principal"))
        return core::ExceptionHandler::TrataExcecao;
    if (name == QLatin1String("excecao"))
        return core::ExceptionHandler::AppException;
    throw UsageError{QStringLiteral("janela desconhecida: %1").arg(name)};
}

// toLongLong rejects text that is not a whole number or does not fit in 64 bits, such as "12a", so
// such text becomes a usage error rather than a code of zero.
qint64 serverCode(const QString& text) {
    bool ok = false;
    const qint64 code = text.toLongLong(&ok);
    if (!ok)
        throw UsageError{QStringLiteral("código inválido: %1").arg(text)};
    return code;
}

// Prints the message boxes a user was shown for an error, one line each.
int runTraduzErro(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    core::ErrorDescription error;
    error.kind =
        errorKind(arguments.takeOption(QStringLiteral("--tipo")).value_or(QStringLiteral("banco")));
    // A --codigo forces the Database kind whatever --tipo said, so "--tipo outro --codigo 7" is
    // still translated as a database error with code 7.
    if (const auto code = arguments.takeOption(QStringLiteral("--codigo"))) {
        error.kind = core::ErrorKind::Database;
        error.serverCode = serverCode(*code);
    }
    const core::ExceptionHandler window = handler(
        arguments.takeOption(QStringLiteral("--janela")).value_or(QStringLiteral("excecao")));
    const bool repository = arguments.takeFlag(QStringLiteral("--repositorio"));
    error.message = arguments.positionals(1).at(0);

    const auto config = core::UpdaterConfig::load(environment.get().programFolder());
    QList<core::Notice> notices;
    // With --repositorio only the message is passed on; the kind, code and window are parsed and
    // checked but are not given to translateRepositoryError.
    if (repository) {
        environment.warnWithoutVeltIni(invocation.err);
        core::YearlyDatabaseConnection yearly(environment.get(), config);
        notices = core::translateRepositoryError(error.message, yearly).notices;
    } else {
        notices = core::translateError(error, window, false, config);
    }
    for (const core::Notice& notice : notices)
        invocation.out << core::noticeLine(notice) << '\n';
    return 0;
}

const CommandRegistration registration{
    {QStringLiteral("traduz-erro"),
     QStringLiteral("[--tipo banco|conversao|acesso|outro] [--codigo N] [--janela "
                    "principal|excecao] [--repositorio] [--pasta-programa DIR] MENSAGEM"),
     QStringLiteral("Mostra as mensagens que o usuário viu para um erro: título e texto de cada "
                    "uma."),
     QStringLiteral("atualizador traduz-erro --janela principal \"Key violation\""),
     runTraduzErro}};

} // namespace
} // namespace cli
