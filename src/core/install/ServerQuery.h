#pragma once

#include <QString>

namespace core {

// The window class of the family's server program.
inline const QString kServerWindowClass = QStringLiteral("TfVELTServidor");

// How long the server program is given to answer.
inline constexpr int kServerAnswerTimeoutMs = 10000;

// Asks the family's running server program how many users are connected,
// with the 114-byte record it expects: byte 0 zero; bytes 1 to 31 the
// counted text "Atualizador"; bytes 32 to 52 the counted version text, taken
// from versionCaption (the caption "Versão: ..." from its 8th character, at
// most 20 characters, trimmed, in the single-byte code page); the rest zero.
// The server program runs as a machine-wide service, under any account, so
// its channel is the machine-wide one. 0 when no server program runs (no
// socket, or one left by a server that ended). Throws Error when a server's
// socket cannot be reached, when it does not answer within timeoutMs or
// answers with something that is not a count, and when its channel could be
// another user's: never 0 on doubt, so the server module is not replaced
// under connected users.
int VerificaServidor(const QString& versionCaption, int timeoutMs = kServerAnswerTimeoutMs);

} // namespace core
