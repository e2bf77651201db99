#pragma once

#include "core/settings/TEvCriptografa.h"
#include "platform/ServiceAccount.h"

#include <QString>

namespace core {

class InstallationPaths;

// A user of the network, with a domain when it has one ("DOMINIO\USUARIO").
struct NetworkUser {
    QString name;
    QString password;
};

// The network user the schedule's service logs on with, kept ciphered (the
// Hex form) in keys UsrRede and UsrSenhaRede of section COFIG of VELT.INI. An
// empty value means none. The password is never shown: the window gets the
// mask in its place, and a save that brings the mask back leaves the stored
// password as it is.
class NetworkCredentials {
public:
    static constexpr const char* kPasswordMask = "********";

    // Whether the service uses the password. Where it does not, a save
    // stores no password typed in the window and leaves the stored one as
    // it is: a Windows workstation that shares VELT.INI may have written it
    // for its own service.
    enum class Password { Used, NotUsed };
    static constexpr Password kServicePassword =
        platform::kServiceUsesNetworkPassword ? Password::Used : Password::NotUsed;

    NetworkCredentials(const InstallationPaths& paths, const QString& cipherKey,
                       Password password = kServicePassword);

    bool passwordUsed() const { return m_password == Password::Used; }

    // The stored values, deciphered. Throws Error when VELT.INI cannot be read.
    NetworkUser stored() const;
    // What the window shows: the stored name, and the mask when a password
    // that is not blank is stored.
    NetworkUser shown() const;
    // Writes what the window holds: the name trimmed, the password as typed
    // unless it is the mask (blanks around it allowed) or is not used.
    // Without a name no password is kept. Both keys go in one write of the
    // file; throws Error when it cannot be written.
    void save(const NetworkUser& shown) const;

private:
    const InstallationPaths& m_paths;
    TEvCriptografa m_cipher;
    Password m_password;
};

} // namespace core
