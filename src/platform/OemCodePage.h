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

} // namespace platform
