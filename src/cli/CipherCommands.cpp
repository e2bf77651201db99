/*
 * Implements cripto, which converts one text with TEvCriptografa in either direction. The first
 * positional names a member function and the second is its input. The key comes from --chave or,
 * failing that, from the updater settings of the program folder. The result is printed on one
 * line.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/settings/TEvCriptografa.h"
#include "core/settings/UpdaterConfig.h"

namespace cli {
namespace {

using Conversion = QString (core::TEvCriptografa::*)(const QString&) const;

// Returns a pointer to member so runCripto calls either direction through the same expression; any
// other word ends as a usage error.
Conversion conversionNamed(const QString& name) {
    if (name == QLatin1String("hex"))
        return &core::TEvCriptografa::TextToCriptoHex;
    if (name == QLatin1String("texto"))
        return &core::TEvCriptografa::CriptoHexToText;
    throw UsageError{QStringLiteral("operação desconhecida: %1").arg(name)};
}

// "hex TEXTO" or "texto HEX", under the key of --chave or of the settings.
int runCripto(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const std::optional<QString> key = arguments.takeSecretOption(QStringLiteral("--chave"));
    const ProgramEnvironment environment(arguments);
    const QStringList values = arguments.positionals(2);
    // The operation word is checked before any settings are read, so an unknown word fails without
    // touching the settings file.
    const Conversion conversion = conversionNamed(values.at(0));
    const core::TEvCriptografa cipher(
        key ? *key : core::UpdaterConfig::load(environment.get().programFolder()).cipherKey);
    invocation.out << (cipher.*conversion)(values.at(1)) << '\n';
    return 0;
}

const CommandRegistration registration{
    {QStringLiteral("cripto"),
     QStringLiteral("hex TEXTO | texto HEX [--chave K] [--pasta-programa DIR]"),
     QStringLiteral("Cifra um texto na forma hexadecimal guardada no VELT.INI, ou decifra essa "
                    "forma, com a chave do atualizador.ini ou a de --chave."),
     QStringLiteral("atualizador cripto texto 4B42472E --pasta-programa /velt/EXE"), runCripto}};

} // namespace
} // namespace cli
