#pragma once

#include "platform/Environment.h"

#include <QByteArray>
#include <QString>

namespace cli {

// Where scripts give the password of the publisher's secret key.
inline const QString kKeyPasswordVariable = QStringLiteral("ATUALIZADOR_SENHA_CHAVE");

// The password of an existing secret key: from the environment, otherwise
// typed once on the terminal. Throws Error when there is neither.
QByteArray existingKeyPassword(const platform::Environment& environment);

} // namespace cli
