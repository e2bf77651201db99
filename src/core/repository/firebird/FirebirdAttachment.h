#pragma once

#include "core/repository/firebird/FirebirdReference.h"

#include <QString>
#include <optional>

namespace Firebird {
class IAttachment;
}

namespace core {

class FirebirdClient;

struct ConnectionParameters {
    QString database; // a local path, or "host[/port]:path" on a server
    QString user;
    QString password;
    QString role;         // empty: none
    QString characterSet; // empty: none
    unsigned dialect = 3;
    // Open the file with the engine inside this process, never through a
    // server that may hold it.
    bool embedded = false;
};

struct CreationParameters {
    unsigned pageSize = 8192;
    bool forcedWrites = true;
};

// One open database connection, detached when it goes out of scope.
class FirebirdAttachment {
public:
    FirebirdAttachment();
    FirebirdAttachment(FirebirdAttachment&& other) noexcept;
    FirebirdAttachment& operator=(FirebirdAttachment&& other) noexcept;
    ~FirebirdAttachment();

    // Both throw DatabaseError with the server's message.
    static FirebirdAttachment attach(FirebirdClient& client,
                                     const ConnectionParameters& parameters);
    static FirebirdAttachment create(FirebirdClient& client, const ConnectionParameters& parameters,
                                     const CreationParameters& creation);
    // Switches the database's forced writes (each page written waits until
    // it is on the disk) through a connection opened for it alone; those
    // open already keep the mode they were opened with. Only the database's
    // owner or the server's administrator may. Throws DatabaseError.
    static void setForcedWrites(FirebirdClient& client, const ConnectionParameters& parameters,
                                bool on);

    bool isOpen() const { return static_cast<bool>(m_handle); }
    // Detaches; the connection is released even when the server reports an
    // error, which is then thrown.
    void detach();
    // Deletes the database and ends the connection. Throws DatabaseError.
    void dropDatabase();

    FirebirdClient& client() const { return *m_client; }
    Firebird::IAttachment* handle() const { return m_handle.get(); }
    unsigned dialect() const { return m_dialect; }
    // The character set id that text parameters are sent in.
    unsigned textCharacterSet() const { return m_textCharacterSet; }

private:
    FirebirdAttachment(FirebirdClient& client, Firebird::IAttachment* handle,
                       const ConnectionParameters& parameters);
    static FirebirdAttachment attach(FirebirdClient& client, const ConnectionParameters& parameters,
                                     std::optional<bool> forcedWrites);
    void detachQuietly() noexcept;

    FirebirdClient* m_client = nullptr;
    FirebirdReference<Firebird::IAttachment> m_handle;
    unsigned m_dialect = 3;
    unsigned m_textCharacterSet = 0;
};

} // namespace core
