#pragma once

#include "core/schedule/TEvCriptografa.h"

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

    NetworkCredentials(const InstallationPaths& paths, const QString& cipherKey);

    // The stored values, deciphered. Throws Error when VELT.INI cannot be read.
    NetworkUser stored() const;
    // What the window shows: the stored name, and the mask when a password
    // that is not blank is stored.
    NetworkUser shown() const;
    // Writes what the window holds: the name trimmed, the password as typed
    // unless it is the mask (blanks around it allowed). Without a name no
    // password is kept. Both keys go in one write of the file; throws Error
    // when it cannot be written.
    void save(const NetworkUser& shown) const;

private:
    const InstallationPaths& m_paths;
    TEvCriptografa m_cipher;
};

} // namespace core
