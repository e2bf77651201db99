/*
 * Implements the chave-nova command. It takes the two key paths and the flags, checks the paths
 * first, gets a password unless --sem-senha was given, generates a secret key and writes both
 * files. It then prints the key id, both paths with native separators and the line to paste into
 * the [Assinatura] section. newPassword reads the environment variable when it is non-empty,
 * otherwise asks twice on a hidden terminal prompt. A missing terminal, a mismatch or an empty
 * password each throw core::Error.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/KeyPassword.h"
#include "core/signing/KeyPairFiles.h"
#include "core/support/Error.h"
#include "platform/HiddenInput.h"

#include <QDir>

namespace cli {
namespace {

// The new key's password: from the environment for scripts, otherwise typed
// twice on the terminal.
QByteArray newPassword(const platform::Environment& environment) {
    const QString given = environment.variable(kKeyPasswordVariable);
    QByteArray password;
    // A variable set to an empty string counts as unset, so the terminal prompt follows.
    if (!given.isEmpty()) {
        password = given.toUtf8();
    } else {
        const auto typed = platform::readHiddenLine(QStringLiteral("Senha da chave secreta: "));
        // With no terminal to read from, the error points to the variable or to --sem-senha
        // instead.
        if (!typed)
            throw core::Error(QStringLiteral("Não há terminal para pedir a senha da chave: defina "
                                             "%1 ou use --sem-senha.")
                                  .arg(kKeyPasswordVariable));
        const auto again = platform::readHiddenLine(QStringLiteral("Repita a senha: "));
        // A second prompt that cannot be read counts the same as a different entry.
        if (!again || *again != *typed)
            throw core::Error(QStringLiteral("As senhas digitadas são diferentes."));
        password = *typed;
    }
    // Reached from both sources: two identical empty lines pass the match check above, so
    // emptiness is refused here.
    if (password.isEmpty())
        throw core::Error(QStringLiteral("A senha está vazia; para uma chave sem senha, use "
                                         "--sem-senha."));
    return password;
}

// "SECRETA PUBLICA [--sem-senha] [--substituir]"
int runChaveNova(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const bool withoutPassword = arguments.takeFlag(QStringLiteral("--sem-senha"));
    const bool replace = arguments.takeFlag(QStringLiteral("--substituir"));
    const QStringList paths = arguments.positionals(2);
    const auto environment = platform::createSystemEnvironment();

    // The paths are checked before any password is asked for or key generated, so a refusal to
    // overwrite comes before any typing.
    core::signing::checkKeyPairPaths(paths.at(0), paths.at(1), replace);
    std::optional<QByteArray> password;
    if (!withoutPassword)
        password = newPassword(*environment);
    const core::signing::SecretKey key = core::signing::SecretKey::generate();
    core::signing::writeKeyPair(key, paths.at(0), paths.at(1), password, replace);

    const core::signing::PublicKey publicKey = key.publicKey();
    invocation.out
        << QStringLiteral("Chave %1 criada.\n").arg(core::signing::keyIdText(publicKey.id))
        << QStringLiteral("Chave secreta: %1 (guarde-a em segredo)\n")
               .arg(QDir::toNativeSeparators(paths.at(0)))
        << QStringLiteral("Chave pública: %1\n").arg(QDir::toNativeSeparators(paths.at(1)))
        << QStringLiteral("Para o atualizador.ini, na seção [Assinatura]:\n")
        << QStringLiteral("ChavePublica=%1\n").arg(QString::fromLatin1(publicKey.base64()));
    return 0;
}

const CommandRegistration registration{
    {QStringLiteral("chave-nova"), QStringLiteral("SECRETA PUBLICA [--sem-senha] [--substituir]"),
     QStringLiteral("Cria o par de chaves com que o publicador assina as publicações, nos formatos "
                    "do minisign: a chave secreta em SECRETA (só o dono a lê), protegida por uma "
                    "senha pedida duas vezes no terminal ou lida da variável de ambiente "
                    "ATUALIZADOR_SENHA_CHAVE (--sem-senha: sem senha), e a pública em PUBLICA. "
                    "Não troca arquivos que já existem, salvo com --substituir."),
     QStringLiteral("atualizador chave-nova ~/.minisign/velt.key velt.pub"), runChaveNova}};

} // namespace
} // namespace cli
