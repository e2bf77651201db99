#pragma once

#include "core/support/Error.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace core {

// How the family's programs are started here: a Windows program through the
// runner (empty: none), what runs while one is awaited, the longest an
// awaited one may run (none: no limit), the file that takes what an awaited
// one writes to its errors (empty: none), and entries ("NAME=value") added to
// the environment it inherits.
struct ProgramStartRules {
    QString windowsRunner;
    std::function<void()> whileWaiting;
    std::optional<std::chrono::seconds> timeLimit{};
    QString errorsFile{};
    QStringList environment{};
};

// An awaited program that did not end within its time limit and was ended,
// together with the programs it started.
class ProgramTimedOut : public Error {
public:
    using Error::Error;
};

// An awaited program that ended by itself with a failure: an exit status
// other than 0, or a signal that ended it.
class ProgramFailed : public Error {
public:
    using Error::Error;
};

// Starts programa with the arguments parametros, each reaching it as one
// argument whatever blanks or quotes it holds, in the program's own folder;
// hidden when oculto; waiting until it ends when aguardar, for at most the
// rules' time limit. Returns whether the program could be started; shows
// nothing. Throws Error naming the file when it is a Windows program and no
// runner is available, ProgramTimedOut naming it when it was ended at its
// time limit, and ProgramFailed naming it and its exit status when it was
// awaited and failed.
bool ExecutaEAguarda(const QString& programa, const QStringList& parametros, bool oculto,
                     bool aguardar, const ProgramStartRules& rules = {});

// Ends every running process whose program file matches sFile: the full path
// when sFile names a folder, otherwise the file name alone, ignoring the case
// of the letters A to Z. True when at least one was found.
bool TerminateProcesso(const QString& sFile);

} // namespace core
