#pragma once

#include "cli/Command.h"
#include "platform/Environment.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>

namespace cli {

// Keeps the process's own argument vector, so that secret values can be
// wiped from what every local user sees in the process list.
void keepProcessArguments(int argc, char** argv);

// Takes the options out of a subcommand's arguments, leaving the positional
// ones in order.
class Arguments {
public:
    explicit Arguments(QStringList arguments)
        : m_arguments(std::move(arguments)) {}

    // "--name VALUE"; throws UsageError when the value is missing.
    std::optional<QString> takeOption(const QString& name);
    // As takeOption, for a value that is a secret: once read, the value is
    // blanked in place in the process's arguments (as curl does), so the
    // process list no longer shows it.
    std::optional<QString> takeSecretOption(const QString& name);
    bool takeFlag(const QString& name);
    // The positional arguments; throws UsageError unless there are exactly
    // count, none of them empty.
    QStringList positionals(qsizetype count) const;

private:
    QStringList m_arguments;
};

// The environment of this process, with the program's folder replaced by the
// value of --pasta-programa when given; throws Error when that folder does
// not exist.
class ProgramEnvironment {
public:
    explicit ProgramEnvironment(Arguments& arguments);
    const platform::Environment& get() const { return m_overridden; }

    // For the subcommands that read VELT.INI: without one in the program's
    // folder, its keys take their defaults. Says so on err, naming the
    // folder looked in.
    void warnWithoutVeltIni(QTextStream& err) const;
    // As warnWithoutVeltIni, as an error: for what the defaults would put in
    // the wrong place. what is the thing looked for ("o repositório").
    void requireVeltIni(const QString& what) const;

private:
    // Empty when the folder holds VELT.INI.
    QString missingVeltIni() const;
    QString folderHint() const;

    std::unique_ptr<platform::Environment> m_system;
    platform::OverriddenEnvironment m_overridden;
    bool m_folderGiven = false;
};

} // namespace cli
