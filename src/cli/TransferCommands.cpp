/*
 * Implements baixar and baixar-ftp, which fetch one file over HTTP or FTP through FileFetcher,
 * with progress on standard error. Both read the proxy options through takeProxy. baixar uses the
 * default updater settings and prints the caught error itself. baixar-ftp loads the settings of
 * the program folder, so the FTP accounts and folders come from there, and it reports a
 * non-completed outcome from the result rather than from an exception. Each returns 1 when the
 * transfer fails and 0 otherwise.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/TerminalProgress.h"
#include "cli/TerminalTransferView.h"
#include "core/support/Error.h"
#include "core/transfer/FileFetcher.h"

namespace cli {
namespace {

// --proxy HOST:PORTA, --usuario-proxy U and --senha-proxy S; the password is
// blanked in the process list once read, and is better given in
// ATUALIZADOR_SENHA_PROXY, which the process list never shows.
core::ProxySettings takeProxy(Arguments& arguments) {
    core::ProxySettings proxy;
    if (const auto address = arguments.takeOption(QStringLiteral("--proxy"))) {
        // The last colon splits host from port, so proxy:8080 gives server proxy and port 8080;
        // without a colon the whole text is the server and the port is empty.
        const qsizetype colon = address->lastIndexOf(QLatin1Char(':'));
        proxy.server = colon < 0 ? *address : address->left(colon);
        proxy.port = colon < 0 ? QString() : address->mid(colon + 1);
    }
    proxy.user = arguments.takeOption(QStringLiteral("--usuario-proxy")).value_or(QString());
    // The command-line password wins; the environment variable is read only when the option is
    // absent, and when that is unset too the password is empty.
    proxy.password = arguments.takeSecretOption(QStringLiteral("--senha-proxy"))
                         .value_or(qEnvironmentVariable("ATUALIZADOR_SENHA_PROXY"));
    return proxy;
}

// Line breaks of the system's texts are carriage returns; a terminal wants
// line feeds.
QString forTerminal(QString text) {
    // Every carriage return becomes a line feed, so a CR LF pair becomes two line feeds and shows
    // as a blank line.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

int runBaixar(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const core::ProxySettings proxy = takeProxy(arguments);
    const QStringList positionals = arguments.positionals(2);

    TerminalProgress line(invocation.err);
    TerminalTransferView view(line);
    const core::UpdaterConfig config = core::UpdaterConfig::defaults();
    try {
        core::FileFetcher(config, view).http({positionals.at(0), {}, positionals.at(1), proxy});
    } catch (const core::Error& error) {
        // The download window's advice about the updater already running
        // does not apply here: the cause alone.
        invocation.err << forTerminal(error.message()) << '\n';
        return 1;
    }
    return 0;
}

int runBaixarFtp(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    const bool passive = arguments.takeFlag(QStringLiteral("--passivo"));
    const bool active = arguments.takeFlag(QStringLiteral("--ativo"));
    // Giving both flags is a usage error; with neither, the transfer is passive.
    if (passive && active)
        throw UsageError{QStringLiteral("use --passivo ou --ativo, não os dois")};
    core::FtpRequest request;
    request.proxy = takeProxy(arguments);
    const QStringList positionals = arguments.positionals(3);
    request.FTP_SERVER = positionals.at(0).toLower();
    request.ARQUIVO = positionals.at(1);
    request.CAMINHO = platform::withTrailingSeparator(positionals.at(2));
    request.passive = !active;

    const core::UpdaterConfig config = core::UpdaterConfig::load(environment.get().programFolder());
    TerminalProgress line(invocation.err);
    TerminalTransferView view(line);
    const core::FtpResult result = core::FileFetcher(config, view).ftp(request);
    // Any outcome other than Completed prints the result's failure text and exits with 1; thrown
    // errors are not caught here.
    if (result.outcome != core::FtpOutcome::Completed) {
        invocation.err << result.failure << '\n';
        return 1;
    }
    return 0;
}

const CommandRegistration baixar{
    {QStringLiteral("baixar"),
     QStringLiteral("URL DESTINO [--proxy HOST:PORTA] [--usuario-proxy U] [--senha-proxy S]"),
     QStringLiteral("Baixa um arquivo por HTTP; a senha do proxy vai de preferência na variável "
                    "ATUALIZADOR_SENHA_PROXY."),
     QStringLiteral("atualizador baixar http://download2.tavrelin.com.br/contabilidade/velt8zip/"
                    "versao.zip /tmp/versao.zip"),
     runBaixar}};
const CommandRegistration baixarFtp{
    {QStringLiteral("baixar-ftp"),
     QStringLiteral("HOST ARQUIVO PASTA [--passivo|--ativo] [--proxy HOST:PORTA] "
                    "[--usuario-proxy U] [--senha-proxy S] [--pasta-programa DIR]"),
     QStringLiteral("Baixa um arquivo por FTP com as contas e as pastas dos servidores de "
                    "download; usa o proxy só quando o servidor não responde direto."),
     QStringLiteral("atualizador baixar-ftp ftp.download2.tavrelin.com.br versao.zip /velt/TABDEF "
                    "--passivo"),
     runBaixarFtp}};

} // namespace
} // namespace cli
