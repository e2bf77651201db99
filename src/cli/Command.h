#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace cli {

// What a subcommand receives: its own arguments (without the subcommand name)
// and the two output streams.
struct Invocation {
    QStringList arguments;
    QTextStream& out;
    QTextStream& err;
};

struct Command {
    QString name;
    QString usage;   // the arguments, as printed in the help text
    QString summary; // what it does, in one line
    QString example; // a command line that uses it
    std::function<int(Invocation&)> run;
};

// Each *Commands.cpp file registers its subcommands through a static
// CommandRegistration; main() looks them up by name.
const std::vector<Command>& registeredCommands();

struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

// Thrown for a command line that does not fit the subcommand's usage.
struct UsageError {
    QString message;
};

} // namespace cli
