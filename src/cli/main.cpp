/*
 * Entry point of the command-line tool. The first argument names a subcommand, which is looked up
 * among the CommandRegistration entries, and that command's run function receives the remaining
 * arguments. Help requests are answered before any command runs. Exit codes are 0 on success, 1
 * when a command throws core::Error, and 2 for usage errors, unknown subcommands and an empty
 * command line.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/support/Error.h"
#include "core/support/ProgramLocale.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

bool asksForHelp(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
           argument == QLatin1String("ajuda");
}

const cli::Command* commandNamed(const QString& name) {
    // Linear search by exact, case-sensitive name. If two registrations share a name, the first
    // wins; the result is nullptr when none matches.
    for (const cli::Command& command : cli::registeredCommands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

void printCommandHelp(const cli::Command& command, QTextStream& stream) {
    stream << "Uso: atualizador " << command.name << ' ' << command.usage << '\n'
           << command.summary << '\n'
           << "Exemplo: " << command.example << '\n';
}

// Each subcommand's usage; with detail, what it does and an example too.
void printHelp(QTextStream& stream, bool detail) {
    stream << "Uso: atualizador SUBCOMANDO [ARGUMENTOS]\n"
              "     atualizador SUBCOMANDO --help\n\nSubcomandos:\n";
    for (const cli::Command& command : cli::registeredCommands()) {
        stream << "  " << command.name << ' ' << command.usage << '\n';
        if (detail)
            stream << "      " << command.summary << '\n'
                   << "      Exemplo: " << command.example << '\n';
    }
    if (!detail)
        stream << "\nO que cada um faz, com um exemplo: atualizador --help\n";
}

int wrongCommandLine(QTextStream& err) {
    // A wrong command line gets the short listing on stderr and exit code 2.
    printHelp(err, false);
    return 2;
}

int unknownCommand(const QString& name, QTextStream& err) {
    err << "Subcomando desconhecido: " << name << "\n\n";
    return wrongCommandLine(err);
}

// "atualizador ajuda [SUBCOMANDO]", "--help" or "-h".
int runHelp(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // "ajuda" alone lists every command in detail on stdout. "ajuda X" shows only X's help, and
    // any words after X are ignored.
    if (arguments.isEmpty()) {
        printHelp(out, true);
        return 0;
    }
    const cli::Command* command = commandNamed(arguments.first());
    if (!command)
        return unknownCommand(arguments.first(), err);
    printCommandHelp(*command, out);
    return 0;
}

int run(const cli::Command& command, const QStringList& arguments, QTextStream& out,
        QTextStream& err) {
    // --help or -h anywhere among the arguments wins over running the command, so "atualizador
    // baixar URL --help" only prints help.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        printCommandHelp(command, out);
        return 0;
    }
    cli::Invocation invocation{arguments, out, err};
    try {
        return command.run(invocation);
    } catch (const cli::UsageError& error) {
        // Standard output is flushed first, so text already written appears before the message
        // when both streams share a terminal.
        out.flush();
        err << "atualizador " << command.name << ": " << error.message << '\n';
        printCommandHelp(command, err);
        return 2;
    } catch (const core::Error& error) {
        out.flush();
        err << error.message() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    cli::keepProcessArguments(argc, argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("atualizador"));
    core::useProgramLocale();
    QTranslator toolkitTexts;
    // The translator is installed only when its texts loaded. It lives in main, so it outlasts the
    // whole run.
    if (core::loadToolkitTexts(toolkitTexts))
        QCoreApplication::installTranslator(&toolkitTexts);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Drops the program name.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return wrongCommandLine(err);
    const QString name = arguments.takeFirst();
    if (asksForHelp(name))
        return runHelp(arguments, out, err);
    const cli::Command* command = commandNamed(name);
    if (!command)
        return unknownCommand(name, err);
    return run(*command, arguments, out, err);
}
