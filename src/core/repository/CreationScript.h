#pragma once

#include <QString>
#include <QStringList>

namespace core {

class FirebirdAttachment;

// The script that creates the repository's domains and tables, exactly as
// the family's other programs know it.
QString repositoryCreationScript();

// The statements of a script whose statements end with ";", without the
// terminators and the empty lines between them.
QStringList scriptStatements(const QString& script);

// Runs a script in one transaction (read committed, no wait on locks); its
// "COMMIT WORK" commits it. Throws DatabaseError at the first failure, after
// rolling back.
void runScript(FirebirdAttachment& attachment, const QString& script);

} // namespace core
