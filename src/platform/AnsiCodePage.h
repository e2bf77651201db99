#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// The system's single-byte ("ANSI") code page. The installations that share our
// text files run Brazilian Windows, so it is Windows-1252 on every platform.
QByteArray toAnsi(const QString& text);
QString fromAnsi(QByteArrayView bytes);

} // namespace platform
