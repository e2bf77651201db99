#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace core {

// How the family's programs are started here: a Windows program through the
// runner (empty: none), and what runs while one is awaited.
struct ProgramStartRules {
    QString windowsRunner;
    std::function<void()> whileWaiting;
};

// Starts programa with the arguments parametros, each reaching it as one
// argument whatever blanks or quotes it holds, in the program's own folder;
// hidden when oculto; waiting without a time limit until it ends when
// aguardar. Returns whether the program could be started; shows nothing.
// Throws Error naming the file when it is a Windows program and no runner
// is available.
bool ExecutaEAguarda(const QString& programa, const QStringList& parametros, bool oculto,
                     bool aguardar, const ProgramStartRules& rules = {});

// Ends every running process whose program file matches sFile: the full path
// when sFile names a folder, otherwise the file name alone, ignoring the case
// of the letters A to Z. True when at least one was found.
bool TerminateProcesso(const QString& sFile);

} // namespace core
