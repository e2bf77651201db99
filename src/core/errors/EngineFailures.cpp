/*
 * Classifies Firebird engine failures by the status codes an error carries, not by its English
 * text, and words the ones a user can act on in Portuguese. engineFailureText tests reachability
 * first, then file failures, and otherwise returns the engine's own message. The predicates are
 * public, so callers can branch on the same tests.
 */
#include "core/errors/EngineFailures.h"

#include "core/support/FileAccess.h"

#include <cerrno>

namespace core {
namespace {

// The engine's status codes (iberror.h).
constexpr qint64 kNetworkError = 335544721; // isc_network_error
constexpr qint64 kHostNotFound = 335544704; // isc_net_lookup_err
constexpr qint64 kNotConnected = 335544722; // isc_net_connect_err
constexpr qint64 kReadFailed = 335544726;   // isc_net_read_err
constexpr qint64 kWriteFailed = 335544727;  // isc_net_write_err
constexpr qint64 kFileError = 335544344;    // isc_io_error
constexpr qint64 kCreateFailed = 335544733; // isc_io_create_err
constexpr qint64 kOpenFailed = 335544734;   // isc_io_open_err

// True when the code appears anywhere in the status codes, not only first.
bool has(const DatabaseError& error, qint64 code) {
    return error.status().codes.contains(code);
}

// The first matching test decides: a status holding both the lookup and the connect codes is
// reported as a name not found. With none of the codes, the generic "did not complete" wording is
// used.
QString unreachableReason(const DatabaseError& error) {
    if (has(error, kHostNotFound))
        return QStringLiteral("o nome do servidor não foi encontrado na rede");
    if (has(error, kNotConnected))
        return QStringLiteral("nenhum servidor Firebird atendeu nesse endereço e porta (ele está "
                              "parado, ou a porta está errada ou bloqueada)");
    if (has(error, kReadFailed) || has(error, kWriteFailed))
        return QStringLiteral("a conexão foi interrompida");
    return QStringLiteral("a rede não completou o pedido");
}

// The reasons that say what is wrong with the file or its folder. Others (a
// lock held by another engine, for one) are better told by the engine's own
// text.
bool fileSystemReason(int error) {
    // Any errno not listed returns false, so databaseFileFailure rejects the error and the
    // engine's own text is shown.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EEXIST:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return true;
    default:
        return false;
    }
}

QString fileFailureText(const DatabaseError& error, bool onServer) {
    const EngineStatus& status = error.status();
    // When the status holds both codes, create wins over open.
    const bool creating = has(error, kCreateFailed);
    const QString what = onServer ? (creating ? QStringLiteral("o servidor Firebird não pôde criar "
                                                               "o arquivo")
                                              : QStringLiteral("o servidor Firebird não pôde abrir "
                                                               "o arquivo"))
                                  : (creating ? QStringLiteral("o arquivo não pôde ser criado")
                                              : QStringLiteral("o arquivo não pôde ser aberto"));
    // An errno, when present, is put into words by systemErrorReason. Without one, the server's
    // own text is used after trimming.
    const QString reason =
        status.systemError ? systemErrorReason(*status.systemError) : status.systemText.trimmed();
    return what + QStringLiteral(": ") + reason;
}

} // namespace

bool serverUnreachable(const DatabaseError& error) {
    // Compares the server code alone, not the whole list of status codes.
    return error.serverCode() == kNetworkError;
}

// The reason is one the program knows, or a server's text it cannot read (a
// Windows server's, in its own language).
bool databaseFileFailure(const DatabaseError& error) {
    const EngineStatus& status = error.status();
    // Needs the I/O code together with a create or open code. An errno, if present, must be one
    // that fileSystemReason lists; without an errno, any non-empty system text is enough.
    if (!has(error, kFileError) || !(has(error, kCreateFailed) || has(error, kOpenFailed)))
        return false;
    return status.systemError ? fileSystemReason(*status.systemError)
                              : !status.systemText.isEmpty();
}

bool databaseFileMissing(const DatabaseError& error) {
    // An absent errno never equals ENOENT, so a missing file reported only in text does not count.
    return has(error, kFileError) && has(error, kOpenFailed) &&
           error.status().systemError == ENOENT;
}

QString engineFailureText(const DatabaseError& error, const QString& server) {
    if (serverUnreachable(error))
        return QStringLiteral("o servidor Firebird %1 não pôde ser alcançado: %2")
            .arg(server, unreachableReason(error));
    // An empty server selects the local wording in fileFailureText.
    if (databaseFileFailure(error))
        return fileFailureText(error, !server.isEmpty());
    return error.message();
}

} // namespace core
