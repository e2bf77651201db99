/*
 * Implements publicar. Origin, destination, key path and the optional validity and user are
 * gathered into a PublishRequest stamped with the current time. The secret key is then read from
 * its file, and the password is requested only if the key reader calls back for it. publish then
 * runs and reports each file through a callback, which prints one line per file as it is handled.
 * A closing line gives the sequence, the module counts and the signing key's id.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/KeyPassword.h"
#include "core/publishing/Publisher.h"
#include "core/signing/SecretKey.h"
#include "core/support/Clock.h"
#include "core/support/Error.h"

#include <QDir>

namespace cli {
namespace {

// The largest validity accepted for the manifest, in days.
constexpr int kMaxValidityDays = 3650;

// Accepts whole numbers from 1 to kMaxValidityDays; "0", "3651" and "30d" all throw a core::Error,
// not a UsageError, with the text quoted back.
int validityDays(const QString& text) {
    bool ok = false;
    const int days = text.toInt(&ok);
    if (!ok || days < 1 || days > kMaxValidityDays)
        throw core::Error(QStringLiteral("--validade pede um número de dias de 1 a %1, não \"%2\".")
                              .arg(kMaxValidityDays)
                              .arg(text));
    return days;
}

// Each label is padded to eleven characters so that the file names after it start in the same
// column.
QString outcomeText(core::publishing::FileOutcome outcome) {
    switch (outcome) {
    case core::publishing::FileOutcome::Packed:
        return QStringLiteral("compactado ");
    case core::publishing::FileOutcome::Copied:
        return QStringLiteral("gravado    ");
    case core::publishing::FileOutcome::Kept:
        return QStringLiteral("mantido    ");
    }
    // Reached only for a value outside the three enumerators, which gets an empty label.
    return {};
}

// "ORIGEM DESTINO --chave SECRETA [--validade DIAS] [--usuario NOME]"
int runPublicar(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const auto keyPath = arguments.takeOption(QStringLiteral("--chave"));
    const auto validity = arguments.takeOption(QStringLiteral("--validade"));
    const auto user = arguments.takeOption(QStringLiteral("--usuario"));
    const QStringList paths = arguments.positionals(2);
    // Checked after positionals(2), so a wrong number of paths is reported before a missing key.
    if (!keyPath)
        throw UsageError{QStringLiteral("falta --chave SECRETA")};

    core::publishing::PublishRequest request;
    request.origin = paths.at(0);
    request.destination = paths.at(1);
    // Without --validade, validityDays keeps whatever default PublishRequest gives it.
    if (validity)
        request.validityDays = validityDays(*validity);
    request.user = user;
    // Whole seconds, as the manifest's validity shows them.
    const QDateTime now = core::createSystemClock()->now();
    // Drops the milliseconds, so for example 10:15:30.742 becomes 10:15:30.000.
    request.now = now.addMSecs(-now.time().msec());

    const auto environment = platform::createSystemEnvironment();
    // The lambda captures environment by reference and is only called, if at all, while fromFile
    // runs; existingKeyPassword is never reached when the key does not ask for a password.
    const core::signing::SecretKey key = core::signing::SecretKey::fromFile(
        *keyPath, [&environment] { return existingKeyPassword(*environment); });

    const auto result = core::publishing::publish(
        request, key, [&invocation](const QString& name, core::publishing::FileOutcome outcome) {
            // Qt::endl flushes, so each file's line appears as that file is handled rather than
            // when publish returns.
            invocation.out << outcomeText(outcome) << name << Qt::endl;
        });
    invocation.out << QStringLiteral("Publicação %1 em %2: %3 módulos, %4 mantidos da anterior; "
                                     "manifesto assinado pela chave %5.\n")
                          .arg(result.sequence)
                          .arg(QDir::toNativeSeparators(request.destination))
                          .arg(result.modules)
                          .arg(result.kept)
                          .arg(core::signing::keyIdText(key.id()));
    return 0;
}

const CommandRegistration registration{
    {QStringLiteral("publicar"),
     QStringLiteral("ORIGEM DESTINO --chave SECRETA [--validade DIAS] [--usuario NOME]"),
     QStringLiteral(
         "Publica os módulos da pasta ORIGEM (como instalados) na pasta DESTINO do servidor "
         "(contabilidade/velt8zip/): um arquivo 7z por módulo com o nome que o atualizador pede "
         "(7z.dll, 7za.dll e download_pluguin.exe sem compactar), o catálogo VERSAO.XML em "
         "versao.zip e o manifesto versao.manifesto, com o tamanho e o SHA-256 de cada arquivo, "
         "assinado com a chave secreta SECRETA em versao.manifesto.minisig (confira com "
         "minisign -Vm versao.manifesto -p CHAVE.pub). A descrição, o estado e o usuário de cada "
         "módulo vêm de ORIGEM/publicacao.ini (seção [Publicacao]: Usuario, Estado; uma seção "
         "por módulo: Descricao, Estado, SemVersao=1 para um programa publicado por data). "
         "--validade: o manifesto vale DIAS dias; --usuario: o USUARIO do catálogo. Um módulo "
         "que não mudou desde a publicação anterior mantém o arquivo dela. A publicação nova "
         "substitui a anterior de uma vez. A senha da chave é pedida no terminal ou lida de "
         "ATUALIZADOR_SENHA_CHAVE."),
     QStringLiteral("atualizador publicar modulos /srv/web/contabilidade/velt8zip --chave "
                    "~/.minisign/velt.key --validade 30"),
     runPublicar}};

} // namespace
} // namespace cli
