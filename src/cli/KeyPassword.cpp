/*
 * Obtains the password of an existing secret key, preferring the environment variable and
 * otherwise asking once on the terminal without echo.
 */
#include "cli/KeyPassword.h"

#include "core/support/Error.h"
#include "platform/HiddenInput.h"

namespace cli {

QByteArray existingKeyPassword(const platform::Environment& environment) {
    const QString given = environment.variable(kKeyPasswordVariable);
    // An empty variable counts as unset and falls through to the prompt.
    if (!given.isEmpty())
        return given.toUtf8();
    const auto typed = platform::readHiddenLine(QStringLiteral("Senha da chave secreta: "));
    // An empty optional means there was no terminal to ask.
    if (!typed)
        throw core::Error(QStringLiteral("Não há terminal para pedir a senha da chave secreta: "
                                         "defina %1.")
                              .arg(kKeyPasswordVariable));
    return *typed;
}

} // namespace cli
