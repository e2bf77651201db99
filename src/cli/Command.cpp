/*
 * Holds the process-wide command list that each static CommandRegistration appends to and main
 * reads.
 */
#include "cli/Command.h"

namespace cli {
namespace {

// A function-local static is built on first use, so registrations from any file's static
// initialisers find it ready, whatever order those files are initialised in.
std::vector<Command>& commands() {
    static std::vector<Command> list;
    return list;
}

} // namespace

const std::vector<Command>& registeredCommands() {
    return commands();
}

CommandRegistration::CommandRegistration(Command command) {
    commands().push_back(std::move(command));
}

} // namespace cli
