#pragma once

#include <QString>

namespace core {

// The proxy fields of the main window, as typed: every transfer receives them.
// A blank server means a direct connection.
struct ProxySettings {
    QString server;
    QString port;
    QString user;
    QString password;
};

} // namespace core
