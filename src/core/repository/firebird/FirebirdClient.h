#pragma once

#include <QString>
#include <memory>

namespace Firebird {
class IMaster;
class IProvider;
class IUtil;
class IStatus;
class CheckStatusWrapper;
} // namespace Firebird

namespace core {

// A Firebird 3 client library loaded at run time by name, reached through its
// one entry point fb_get_master_interface. A library is loaded once per
// process and stays loaded until the process ends.
//
// Before the first library is loaded, the process's Firebird root becomes a
// folder of the user's own whose firebird.conf runs the embedded engine in
// Classic mode: the window and the command-line tool can then open the same
// local repository at the same time, coordinated by the engine's lock files
// in the root's folder "lock" (or the folder FIREBIRD_LOCK names).
class FirebirdClient {
public:
    // The platform's Firebird client library.
    static constexpr const char* kDefaultLibrary = "libfbclient.so.2";

    // The client in the library at path (a file name is searched on the
    // system's library path); nullptr when it cannot be loaded or is not a
    // Firebird 3 client.
    static FirebirdClient* load(const QString& path);

    // Where a client library named name is loaded from: a path as given, a
    // file in the program's folder, or else the system's library path.
    static QString locate(const QString& name, const QString& programFolder);

    Firebird::IMaster* master() const { return m_master; }
    Firebird::IProvider* dispatcher() const { return m_dispatcher; }
    Firebird::IUtil* util() const { return m_util; }

    // The engine that opens local databases inside this process stays loaded
    // until the process ends: unloading it while one of its threads still
    // runs crashed at exit after service requests.
    void keepEngineLoaded();

private:
    explicit FirebirdClient(Firebird::IMaster* master);

    Firebird::IMaster* m_master;
    Firebird::IProvider* m_dispatcher;
    Firebird::IUtil* m_util;
    bool m_engineKept = false;
};

// A status object of the client, released at the end of its scope. check()
// turns a reported error into a DatabaseError carrying the server's code and
// the server's message, one line per status entry.
class FirebirdStatus {
public:
    explicit FirebirdStatus(const FirebirdClient& client);
    ~FirebirdStatus();
    FirebirdStatus(const FirebirdStatus&) = delete;
    FirebirdStatus& operator=(const FirebirdStatus&) = delete;

    Firebird::CheckStatusWrapper* get() { return m_wrapper.get(); }
    bool failed() const;
    void check();

private:
    const FirebirdClient& m_client;
    Firebird::IStatus* m_status;
    std::unique_ptr<Firebird::CheckStatusWrapper> m_wrapper;
};

} // namespace core
