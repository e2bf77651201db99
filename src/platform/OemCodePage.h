#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// The console's code page ("OEM"): what the command interpreter and the
// programs it runs write. Brazilian Windows uses code page 850, and so does
// our command interpreter where the system has none of its own.
QByteArray toOem(const QString& text);
QString fromOem(QByteArrayView bytes);

// What a run of the command interpreter wrote. The interpreter writes the
// console's code page, as cmd does, but the programs a batch runs here (our
// service program among them) write UTF-8: a line that is valid UTF-8 and not
// plain ASCII is read as UTF-8, every other one in the console's code page.
// Portuguese text in code page 850 is never valid UTF-8, nor are its blocks
// (0xDB, 0xDC, 0xDF).
QString fromCommandOutput(QByteArrayView bytes);

} // namespace platform
