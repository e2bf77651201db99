/*
 * Reads and writes line-based text files in the ANSI code page. A write first builds the whole
 * CRLF-ended content in memory and then goes through QSaveFile, so the target is replaced only
 * when commit succeeds. Both public overloads share one writer, which differs only in whether
 * permissions are set before writing.
 */
#include "core/shell/TextFiles.h"

#include "core/support/Error.h"
#include "platform/AnsiCodePage.h"

#include <QFile>
#include <QSaveFile>
#include <optional>

namespace core {
namespace {

void write(const QString& path, const QStringList& lines,
           std::optional<QFileDevice::Permissions> permissions) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::toAnsi(line) + "\r\n";

    QSaveFile file(path);
    // The && chain stops at the first failing step, and commit only runs after the full byte count
    // was written. A QSaveFile destroyed without commit drops its temporary file, so the old file
    // stays as it was.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         (!permissions || file.setPermissions(*permissions)) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(path, file.errorString()));
}

} // namespace

QStringList readAnsiLines(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()));
    // Splitting on LF and then chopping a trailing CR accepts both endings. "a\r\nb\r\n" splits
    // into "a\r", "b\r" and "" and ends as "a", "b".
    QStringList lines = platform::fromAnsi(file.readAll()).split(QLatin1Char('\n'));
    // split always returns at least one piece, so last() is safe. An empty file gives one empty
    // piece, which is removed here, so it reads as no lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

void writeAnsiLines(const QString& path, const QStringList& lines) {
    write(path, lines, std::nullopt);
}

void writeAnsiLines(const QString& path, const QStringList& lines,
                    QFileDevice::Permissions permissions) {
    write(path, lines, permissions);
}

} // namespace core
