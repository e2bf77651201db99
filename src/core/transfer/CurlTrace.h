#pragma once

#include <QByteArray>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(transferTrace)

namespace core {

// One line of a protocol trace with its secrets masked: the password of the
// FTP PASS command and the credentials of the Authorization and
// Proxy-Authorization header lines.
QByteArray redactTraceLine(const QByteArray& line);

} // namespace core
