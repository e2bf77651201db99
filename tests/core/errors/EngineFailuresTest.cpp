/*
 * Checks, case by case, the Portuguese text engineFailureText gives for a DatabaseError and
 * whether databaseFileMissing reports a missing database file. Each case pairs an engine status
 * and a server name with the expected text. Cases the code does not translate expect kEngineText,
 * the error's own message, unchanged.
 */
#include "core/errors/EngineFailures.h"

#include "support/QStringPrinting.h"

#include <cerrno>
#include <gtest/gtest.h>

using core::DatabaseError;
using core::EngineStatus;

namespace {

// The engine's status as the client library gives it for each failure.
struct Case {
    const char* name;
    QString server; // empty: the engine of this process
    // Engine codes, then an errno value where there is one, then the system's text.
    EngineStatus status;
    QString text;
    // Expected databaseFileMissing result; in this table only the local ENOENT case sets it, while
    // the same errno on a server does not.
    bool missing = false;
};

// This is both the error's message and the expected text when no translation applies, so those
// cases show the original kept as it is.
const QString kEngineText = QStringLiteral("the engine's own text");

TEST(EngineFailures, SayInPortugueseWhatTheUserCanActOnAndKeepTheRest) {
    // The server name appears only in the unreachable cases. A Windows server's text loses its
    // trailing \r\n, and EAGAIN on a local file or an untranslated code falls back to the engine's
    // text.
    const std::vector<Case> cases = {
        {"server stopped",
         QStringLiteral("srv/3051"),
         {{335544721, 335544722}, {}, {}},
         QStringLiteral("o servidor Firebird srv/3051 não pôde ser alcançado: nenhum servidor "
                        "Firebird atendeu nesse endereço e porta (ele está parado, ou a porta "
                        "está errada ou bloqueada)")},
        {"server name unknown",
         QStringLiteral("srv"),
         {{335544721, 335544704, 335544706}, {}, {}},
         QStringLiteral("o servidor Firebird srv não pôde ser alcançado: o nome do servidor não "
                        "foi encontrado na rede")},
        {"connection lost",
         QStringLiteral("srv"),
         {{335544721, 335544726}, ECONNRESET, QStringLiteral("Connection reset by peer")},
         QStringLiteral("o servidor Firebird srv não pôde ser alcançado: a conexão foi "
                        "interrompida")},
        {"server's folder forbidden",
         QStringLiteral("srv"),
         {{335544344, 335544733}, EACCES, QStringLiteral("Permission denied")},
         QStringLiteral("o servidor Firebird não pôde criar o arquivo: acesso negado")},
        {"server's folder missing",
         QStringLiteral("srv"),
         {{335544344, 335544733}, ENOENT, QStringLiteral("No such file or directory")},
         QStringLiteral("o servidor Firebird não pôde criar o arquivo: arquivo ou pasta não "
                        "encontrado")},
        {"a Windows server's own words",
         QStringLiteral("srv"),
         {{335544344, 335544734}, {}, QStringLiteral("Acesso negado.\r\n")},
         QStringLiteral("o servidor Firebird não pôde abrir o arquivo: Acesso negado.")},
        {"local file missing",
         {},
         {{335544344, 335544734}, ENOENT, QStringLiteral("No such file or directory")},
         QStringLiteral("o arquivo não pôde ser aberto: arquivo ou pasta não encontrado"),
         true},
        {"local file held by another engine",
         {},
         {{335544344, 335544734}, EAGAIN, QStringLiteral("Resource temporarily unavailable")},
         kEngineText},
        {"a failure of another kind", QStringLiteral("srv"), {{335544665}, {}, {}}, kEngineText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh error per case carries the same message and that case's status.
        const DatabaseError error(kEngineText, c.status);
        EXPECT_EQ(core::engineFailureText(error, c.server), c.text);
        EXPECT_EQ(core::databaseFileMissing(error), c.missing);
    }
}

} // namespace
