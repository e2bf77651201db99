/*
 * Registers the "baixar" (HTTP) and "baixar-ftp" (FTP) downloads. Each takes the proxy options
 * with takeProxy and turns off the transfer trace. Each wires the downloader's begin, progress and
 * end events to a TerminalProgress line on the error stream. The begin event records the total and
 * the starting point that later progress events use to build their text. finish runs after the
 * transfer on every path, so a following message starts on a fresh line. Both commands exit with 1
 * on failure: HTTP failures arrive as core::Error, and FTP failures come back in FtpResult.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/support/Error.h"
#include "core/transfer/FtpDownload.h"
#include "core/transfer/FtpProgress.h"
#include "core/transfer/HttpProgress.h"
#include "core/transfer/TdmDownload.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <unistd.h>

namespace cli {
namespace {

// The transfer's progress as one line redrawn in place, only on a terminal
// and a few times a second.
class TerminalProgress {
public:
    explicit TerminalProgress(QTextStream& stream)
        : m_stream(stream)
        , m_enabled(isatty(STDERR_FILENO) != 0) {
        m_clock.start();
    }

    void show(const QString& text, bool always = false) {
        // Nothing is drawn when stderr is not a terminal, so redirected output gets no
        // carriage-return lines. After the first draw, lines are limited to one per 100 ms unless
        // always is set. The end events set always, so the final text is never dropped.
        if (!m_enabled || (!always && m_shown && m_clock.elapsed() < 100))
            return;
        // Pads with spaces over the rest of a longer previous text. Drawing "10 KB" after "100 KB"
        // adds one space, so no stale character remains.
        const qsizetype padding = std::max<qsizetype>(m_width - text.size(), 0);
        m_stream << '\r' << text << QString(padding, QLatin1Char(' ')) << Qt::flush;
        m_width = text.size();
        m_shown = true;
        m_clock.restart();
    }

    void finish() {
        if (m_shown)
            m_stream << '\n' << Qt::flush;
        // Clearing m_shown lets the next show draw at once, and a second finish prints no extra
        // line break.
        m_shown = false;
    }

private:
    QTextStream& m_stream;
    bool m_enabled;
    bool m_shown = false;
    qsizetype m_width = 0;
    QElapsedTimer m_clock;
};

// The protocol trace is for the program's debug output, not for the terminal
// (QT_LOGGING_RULES can still ask for it).
void keepTraceOffTheTerminal() {
    QLoggingCategory::setFilterRules(QStringLiteral("velt.transfer.debug=false"));
}

// --proxy HOST:PORTA, --usuario-proxy U and --senha-proxy S; the password is
// blanked in the process list once read, and is better given in
// ATUALIZADOR_SENHA_PROXY, which the process list never shows.
core::ProxySettings takeProxy(Arguments& arguments) {
    core::ProxySettings proxy;
    if (const auto address = arguments.takeOption(QStringLiteral("--proxy"))) {
        // Splits at the last colon: "host:8080" gives server "host" and port "8080". Without a
        // colon, the whole text is the server and the port stays empty.
        const qsizetype colon = address->lastIndexOf(QLatin1Char(':'));
        proxy.server = colon < 0 ? *address : address->left(colon);
        proxy.port = colon < 0 ? QString() : address->mid(colon + 1);
    }
    proxy.user = arguments.takeOption(QStringLiteral("--usuario-proxy")).value_or(QString());
    // The environment variable is used only when the option is absent.
    proxy.password = arguments.takeSecretOption(QStringLiteral("--senha-proxy"))
                         .value_or(qEnvironmentVariable("ATUALIZADOR_SENHA_PROXY"));
    return proxy;
}

// Line breaks of the system's texts are carriage returns; a terminal wants
// line feeds.
QString forTerminal(QString text) {
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

int runBaixar(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const core::ProxySettings proxy = takeProxy(arguments);
    const QStringList positionals = arguments.positionals(2);
    keepTraceOffTheTerminal();

    TerminalProgress line(invocation.err);
    // Stays a null time until begin fires. Until then, secsTo gives 0 seconds.
    QDateTime iniDow;
    qint64 total = 0;
    core::TdmDownload dm;
    dm.vServidorProxy = proxy.server;
    dm.vPortaProxy = proxy.port;
    dm.vUsuarioProxy = proxy.user;
    dm.vSenhaProxy = proxy.password;
    dm.events.begin = [&](qint64 announced) {
        total = announced;
        iniDow = QDateTime::currentDateTime();
    };
    dm.events.progress = [&](qint64 received) {
        // Whole seconds since begin, formatted together with the received and announced byte
        // counts.
        const qint64 seconds = iniDow.secsTo(QDateTime::currentDateTime());
        line.show(core::httpProgressText(received, total, seconds, QLocale()));
    };
    dm.events.end = [&] {
        line.show(QString::fromUtf8(core::kHttpDownloadFinished), true);
    };
    try {
        dm.DownloadHTTP(positionals.at(0), positionals.at(1));
    } catch (const core::Error& error) {
        line.finish();
        // The download window's advice about the updater already running
        // does not apply here: the cause alone.
        invocation.err << forTerminal(error.message()) << '\n';
        // Exit code 1, the same code main uses for core::Error. Code 2 is left for usage errors.
        return 1;
    }
    line.finish();
    return 0;
}

int runBaixarFtp(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const ProgramEnvironment environment(arguments);
    const bool passive = arguments.takeFlag(QStringLiteral("--passivo"));
    const bool active = arguments.takeFlag(QStringLiteral("--ativo"));
    // Giving both modes is a usage error, which main reports with this command's help and exit
    // code 2.
    if (passive && active)
        throw UsageError{QStringLiteral("use --passivo ou --ativo, não os dois")};
    core::FtpRequest request;
    request.proxy = takeProxy(arguments);
    const QStringList positionals = arguments.positionals(3);
    request.FTP_SERVER = positionals.at(0).toLower();
    request.ARQUIVO = positionals.at(1);
    request.CAMINHO = platform::withTrailingSeparator(positionals.at(2));
    // Passive mode is the default; only --ativo turns it off.
    request.passive = !active;
    keepTraceOffTheTerminal();

    TerminalProgress line(invocation.err);
    core::FtpWorkMeter meter;
    core::FtpTransferEvents events;
    events.workBegin = [&](qint64 maximum) {
        meter.workBegin(maximum, QDateTime::currentDateTime());
    };
    events.work = [&](qint64 bytes) {
        line.show(meter.work(bytes, QDateTime::currentDateTime(), QLocale()));
    };
    events.workEnd = [&] {
        line.show(QString::fromUtf8(core::kFtpTransferFinished), true);
    };
    core::FtpDownload ftp(core::UpdaterConfig::load(environment.get().programFolder()), events);
    ftp.connectedPause = {};

    const core::FtpResult result = ftp.run(request);
    // The line is ended before the result is checked, so the failure text starts on its own line.
    line.finish();
    if (result.outcome != core::FtpOutcome::Completed) {
        invocation.err << result.failure << '\n';
        return 1;
    }
    return 0;
}

const CommandRegistration baixar{
    {QStringLiteral("baixar"),
     QStringLiteral("URL DESTINO [--proxy HOST:PORTA] [--usuario-proxy U] [--senha-proxy S]"),
     runBaixar}};
const CommandRegistration baixarFtp{
    {QStringLiteral("baixar-ftp"),
     QStringLiteral("HOST ARQUIVO PASTA [--passivo|--ativo] [--proxy HOST:PORTA] "
                    "[--usuario-proxy U] [--senha-proxy S] [--pasta-programa DIR]"),
     runBaixarFtp}};

} // namespace
} // namespace cli
