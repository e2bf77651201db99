/*
 * Reads what the update check compares for a file: its version text, the running program's
 * version, and its last-write time as text.
 */
#include "core/discovery/VersionProbing.h"

#include "core/discovery/VersionReader.h"
#include "core/support/Error.h"
#include "platform/Environment.h"

#include <QDateTime>
#include <QFileInfo>

namespace core {

QString VersaoArquivo(const QString& path) {
    const auto version = readFileVersion(path);
    return version ? version->text() : QStringLiteral("0");
}

QString VersaoPrograma(const platform::Environment& environment) {
    const QString program = environment.runningProgramFile();
    const auto version = readFileVersion(program);
    if (!version)
        throw Error(QStringLiteral("Não foi possível ler a versão do programa %1").arg(program));
    return version->text();
}

QString DataArquivo(const QString& path) {
    const QFileInfo file(path.trimmed());
    // Directories and absent paths both give an empty text rather than an error.
    if (!file.isFile())
        return QString();
    const QDateTime written = file.lastModified();
    if (!written.isValid())
        throw Error(
            QStringLiteral("Não foi possível ler a data do arquivo %1").arg(file.filePath()));
    // Seconds are dropped, so date comparisons work to the minute.
    return written.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace core
