#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace core {

// Text files as the installations share them: the system's ANSI code page,
// every line ended by carriage return and line feed, no byte-order mark.

// The lines of a text file, with either line ending; an empty list when the
// file does not exist. Throws Error when it exists but cannot be read.
QStringList readAnsiLines(const QString& path);

// Writes (creating or replacing) the file atomically. Throws Error on failure.
void writeAnsiLines(const QString& path, const QStringList& lines);
void writeAnsiLines(const QString& path, const QStringList& lines,
                    QFileDevice::Permissions permissions);

} // namespace core
