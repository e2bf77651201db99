#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/support/Error.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int printUsage(QTextStream& stream) {
    stream << "Uso: atualizador SUBCOMANDO [ARGUMENTOS]\n\nSubcomandos:\n";
    for (const cli::Command& command : cli::registeredCommands())
        stream << "  " << command.name << ' ' << command.usage << '\n';
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    cli::keepProcessArguments(argc, argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("atualizador"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return printUsage(err);
    const QString name = arguments.takeFirst();
    for (const cli::Command& command : cli::registeredCommands()) {
        if (command.name != name)
            continue;
        cli::Invocation invocation{arguments, out, err};
        try {
            return command.run(invocation);
        } catch (const cli::UsageError& error) {
            err << "atualizador " << name << ": " << error.message << '\n'
                << "Uso: atualizador " << command.name << ' ' << command.usage << '\n';
            return 2;
        } catch (const core::Error& error) {
            out.flush();
            err << error.message() << '\n';
            return 1;
        }
    }
    err << "Subcomando desconhecido: " << name << "\n\n";
    return printUsage(err);
}
