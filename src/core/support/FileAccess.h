#pragma once

#include <QString>

namespace core {

// The reason of a failed system call, in Portuguese ("acesso negado"). A
// cause without a text of its own is named by its system code, never by the
// system's own (English) text.
QString systemErrorReason(int error);

// The text of a failed file-system call on path, in Portuguese: what was
// being done ("gravar o arquivo", "criar a pasta") and why. A full disk and a
// name too long for the file system are said plainly.
QString fileSystemFailure(const QString& action, const QString& path, int error);

// Throws Error naming path and the action unless path is a regular file
// (links followed): "Não foi possível ler a data do arquivo X: é uma pasta".
void requireRegularFile(const QString& action, const QString& path);

// As requireRegularFile, for a folder that can be listed and searched.
void requireFolder(const QString& action, const QString& path);

// Opens path for reading when it is a regular file, without waiting on a
// pipe or touching a device that sits under its name. Returns the
// descriptor; throws Error naming the file and the action otherwise.
int openRegularFile(const QString& path, const QString& action = QStringLiteral("abrir o arquivo"));

} // namespace core
