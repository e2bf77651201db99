#pragma once

#include "core/support/Error.h"

#include <QString>

namespace core {

// The failures of the Firebird engine that a user or an administrator can
// act on, said in Portuguese from the engine's status codes rather than from
// its English text: a server that could not be reached, and a database file
// that could not be created or opened, for the operating system's reason.

// The client never reached the server: it is stopped, its name is unknown,
// or its port is closed or blocked.
bool serverUnreachable(const DatabaseError& error);

// The engine could not create or open a database file, and the system gave
// a reason: the folder is missing or forbidden, the disk is full, ...
bool databaseFileFailure(const DatabaseError& error);

// The file to open does not exist (or, on a server, nor does its folder).
bool databaseFileMissing(const DatabaseError& error);

// Why the engine failed, in a clause that follows a sentence saying what was
// being done: "o servidor Firebird srv/3050 não pôde ser alcançado: …", "o
// servidor Firebird não pôde criar o arquivo: acesso negado". server is the
// server as VELT.INI names it, empty for the engine of this process. Any
// other failure keeps the engine's own text.
QString engineFailureText(const DatabaseError& error, const QString& server);

} // namespace core
