#pragma once

#include "core/repository/firebird/FirebirdReference.h"

#include <QString>
#include <QStringList>

namespace Firebird {
class IService;
}

namespace core {

class FirebirdClient;

// A connection to a Firebird server's services manager, detached when it goes
// out of scope. Every call throws DatabaseError with the server's message.
class FirebirdServices {
public:
    // server empty: the services of this machine.
    FirebirdServices(FirebirdClient& client, const QString& server, const QString& user,
                     const QString& password);
    ~FirebirdServices();
    FirebirdServices(const FirebirdServices&) = delete;
    FirebirdServices& operator=(const FirebirdServices&) = delete;

    // The names of the server's users.
    QStringList userNames();
    void addUser(const QString& name, const QString& password);

private:
    QByteArray receive(unsigned char item);

    FirebirdClient& m_client;
    FirebirdReference<Firebird::IService> m_handle;
};

} // namespace core
