#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class ServiceControl;

// Runs batch files where the system has no command interpreter of its own
// (velt-cmd is a thin main() over it). It knows just the lines the updater
// writes into its batch files, and answers them as cmd does:
//   @echo off, echo text, echo.    text and CR LF (commands are never
//                                   repeated on the output)
//   set NAME=value, %NAME%          variables, expanded on the whole line
//   cd "folder", cd folder
//   "program" arguments             a program, "\" read as "/" (the folder
//                                   separator of batch files); the program
//                                   word ends at the first blank outside
//                                   quotes, which are removed, as cmd takes
//                                   it; its output passes through, its exit
//                                   code is the error level
//   NET START name, NET STOP name   through the system's service control
//   if errorlevel N command         when the error level is N or more
//   goto :LABEL, goto LABEL, :LABEL, empty lines
//   exit [N]                        ends with N, with the error level
//                                   without it
// Outside quotes "^" makes the next character plain. Any other line is an
// unknown command: cmd's message for one, error level 9009, and the batch
// goes on. A line that joins, pipes or redirects commands ("&", "|", "<",
// ">" outside quotes and not made plain) or goes on in the next one is not
// run at all: the batch ends there with error level 255, the way cmd ends
// one at a syntax error, so that it never reaches its success block after a
// command it did not run.
// The file is read as Windows-1252.
class BatchInterpreter {
public:
    using Sink = std::function<void(const QByteArray& bytes)>;

    // Where output goes, and how the interpreter's own texts are written
    // there: in the console's code page (OemCodePage), as cmd writes them and
    // as the updater reads them, or in UTF-8 for a terminal.
    struct Stream {
        Sink sink;
        bool utf8 = false;
    };

    BatchInterpreter(ServiceControl& services, Stream output, Stream errors);

    // Runs the file to its end or to exit; returns the exit code.
    int run(const QString& batchFile);

private:
    void execute(const QString& command);
    void echo(const QString& command);
    void set(const QString& assignment);
    void changeFolder(const QString& folder);
    void net(const QStringList& words);
    void ifErrorLevel(const QString& condition);
    void jumpTo(const QString& label);
    void exitWith(const QString& code);
    void runProgram(const QString& command);
    void unknownCommand(const QString& name);
    void unsupportedSyntax(const QString& line, QChar operation);

    QString expand(const QString& line) const;
    QString variable(const QString& name) const;
    QString resolved(const QString& path) const;
    void write(const QString& text) const;
    void writeEcho(const QString& text) const;
    void writeError(const QString& text) const;

    ServiceControl& m_services;
    Stream m_output;
    Stream m_errors;

    QString m_batchFile;
    QStringList m_lines;
    qsizetype m_next = 0;
    bool m_ended = false;
    int m_errorLevel = 0;
    QString m_folder;
    QProcessEnvironment m_environment;
};

} // namespace platform
