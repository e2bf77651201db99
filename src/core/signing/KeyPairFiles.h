#pragma once

#include "core/signing/SecretKey.h"

#include <QString>
#include <optional>

namespace core::signing {

// Writes a key pair's two files in minisign's formats: the secret key
// (protected by password when given) readable by its owner alone, the public
// key beside whatever the publisher chooses. A file already there is
// replaced only when replace is set, and never through a link: a link or a
// folder in a file's place is refused. Nothing is written unless both files
// may be. Throws Error.
// Throws Error when writeKeyPair would refuse the two paths: told before the
// password is asked for.
void checkKeyPairPaths(const QString& secretPath, const QString& publicPath, bool replace);

void writeKeyPair(const SecretKey& key, const QString& secretPath, const QString& publicPath,
                  const std::optional<QByteArray>& password, bool replace,
                  PasswordCost cost = PasswordCost::minisign());

} // namespace core::signing
