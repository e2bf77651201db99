#include "platform/BatchInterpreter.h"

#include "platform/AnsiCodePage.h"
#include "platform/OemCodePage.h"
#include "platform/ServiceControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace platform {
namespace {

const QString kNetHelp = QStringLiteral("Obtenha mais ajuda digitando NET HELPMSG %1.");
// NET's exit code for every failure.
constexpr int kNetFailure = 2;
constexpr int kUnknownCommand = 9009;
constexpr int kSyntaxError = 255;

bool isBlank(QChar ch) {
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t');
}

// The first word of text and the rest after the blanks that follow it.
std::pair<QString, QString> firstWord(const QString& text) {
    qsizetype end = 0;
    while (end < text.size() && !isBlank(text.at(end)))
        ++end;
    qsizetype rest = end;
    while (rest < text.size() && isBlank(text.at(rest)))
        ++rest;
    return {text.left(end), text.mid(rest)};
}

// The first word of a command as cmd takes it: up to the first blank
// outside quotes, quotes included.
QString commandWord(const QString& text) {
    bool quoted = false;
    qsizetype end = 0;
    for (; end < text.size(); ++end) {
        if (text.at(end) == QLatin1Char('"'))
            quoted = !quoted;
        else if (isBlank(text.at(end)) && !quoted)
            break;
    }
    return text.left(end);
}

// A line as cmd reads it once its variables are expanded: outside quotes
// "^" makes the next character plain and goes. Besides the line, the
// character that makes it something else than one plain command, if any:
// "&", "|", "<" or ">" outside quotes, or a "^" that ends the line and so
// would join the next one to it.
std::pair<QString, QChar> readAsCmd(const QString& line) {
    static const QString operations = QStringLiteral("&|<>");
    QString plain;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && ch == QLatin1Char('^')) {
            if (i + 1 == line.size())
                return {plain, ch};
            plain.append(line.at(++i));
            continue;
        } else if (!quoted && operations.contains(ch)) {
            return {plain, ch};
        }
        plain.append(ch);
    }
    return {plain, QChar()};
}

// A program's arguments as its runtime splits them: at blanks, except
// within double quotes, which are removed.
QStringList splitArguments(const QString& text) {
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool started = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            started = true;
        } else if (isBlank(ch) && !quoted) {
            if (started)
                arguments.append(std::exchange(current, {}));
            started = false;
        } else {
            current.append(ch);
            started = true;
        }
    }
    if (started)
        arguments.append(current);
    return arguments;
}

// Leading blanks only: echo keeps the blanks that end its text.
QString withoutLeadingBlanks(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isBlank(text.at(start)))
        ++start;
    return text.mid(start);
}

QString unquoted(const QString& text) {
    QString result = text.trimmed();
    result.remove(QLatin1Char('"'));
    return result;
}

QString labelOf(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char(':')))
        return {};
    return firstWord(trimmed.mid(1)).first;
}

} // namespace

BatchInterpreter::BatchInterpreter(ServiceControl& services, Stream output, Stream errors)
    : m_services(services)
    , m_output(std::move(output))
    , m_errors(std::move(errors)) {}

int BatchInterpreter::run(const QString& batchFile) {
    m_batchFile = batchFile;
    m_next = 0;
    m_ended = false;
    m_errorLevel = 0;
    m_folder = QDir::currentPath();
    m_environment = QProcessEnvironment::systemEnvironment();

    QFile file(batchFile);
    if (!file.open(QIODevice::ReadOnly)) {
        unknownCommand(batchFile);
        return m_errorLevel;
    }
    m_lines = fromAnsi(file.readAll()).split(QLatin1Char('\n'));
    while (!m_ended && m_next < m_lines.size()) {
        QString line = m_lines.at(m_next++);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = withoutLeadingBlanks(expand(line));
        if (line.startsWith(QLatin1Char('@')))
            line = withoutLeadingBlanks(line.mid(1));
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(':')))
            continue;
        const auto [plain, operation] = readAsCmd(line);
        if (operation.isNull())
            execute(plain);
        else
            unsupportedSyntax(line, operation);
    }
    return m_errorLevel;
}

void BatchInterpreter::execute(const QString& command) {
    if (command.startsWith(QLatin1Char('"'))) {
        runProgram(command);
        return;
    }
    const auto [word, rest] = firstWord(command);
    const QString name = word.toLower();
    if (name.startsWith(QLatin1String("echo")))
        echo(command);
    else if (name == QLatin1String("set") && rest.contains(QLatin1Char('=')))
        set(rest);
    else if (name == QLatin1String("cd"))
        changeFolder(rest);
    else if (name == QLatin1String("net"))
        net(rest.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    else if (name == QLatin1String("if"))
        ifErrorLevel(rest);
    else if (name == QLatin1String("goto") && !rest.isEmpty())
        jumpTo(rest);
    else if (name == QLatin1String("exit"))
        exitWith(rest);
    else
        unknownCommand(word);
}

// "echo" takes the text after the one character that follows it: a blank,
// or "." for an empty line; its text keeps every other blank.
void BatchInterpreter::echo(const QString& command) {
    if (command.size() == 4) {
        write(QStringLiteral("ECHO está desativado."));
        return;
    }
    const QChar separator = command.at(4);
    if (separator != QLatin1Char('.') && !isBlank(separator)) {
        unknownCommand(firstWord(command).first);
        return;
    }
    const QString text = command.mid(5);
    const QString state = text.trimmed().toLower();
    if (isBlank(separator) && (state == QLatin1String("off") || state == QLatin1String("on")))
        return;
    writeEcho(text);
}

void BatchInterpreter::set(const QString& assignment) {
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    const QString name = assignment.left(equals);
    const QString value = assignment.mid(equals + 1);
    const QStringList names = m_environment.keys();
    for (const QString& existing : names) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            m_environment.remove(existing);
    }
    if (!value.isEmpty())
        m_environment.insert(name, value);
}

void BatchInterpreter::changeFolder(const QString& folder) {
    if (folder.isEmpty()) {
        write(QDir::toNativeSeparators(m_folder));
        return;
    }
    const QString target = resolved(unquoted(folder));
    if (!QFileInfo(target).isDir()) {
        writeError(QStringLiteral("O sistema não pode encontrar o caminho especificado."));
        m_errorLevel = 1;
        return;
    }
    m_folder = QDir::cleanPath(target);
}

void BatchInterpreter::net(const QStringList& words) {
    const QString verb = words.value(0).toUpper();
    if (words.size() != 2 || (verb != QLatin1String("START") && verb != QLatin1String("STOP"))) {
        unknownCommand(QStringLiteral("NET"));
        return;
    }
    const bool start = verb == QLatin1String("START");
    const QString& name = words.at(1);
    const auto outcome = start ? m_services.start(name) : m_services.stop(name);
    const QString service = QStringLiteral("O serviço ") + name;
    switch (outcome) {
    case ServiceControl::Outcome::Done:
        write(service + (start ? QStringLiteral(" está sendo iniciado.")
                               : QStringLiteral(" está sendo finalizado.")));
        write(service + (start ? QStringLiteral(" foi iniciado com êxito.")
                               : QStringLiteral(" foi finalizado com êxito.")));
        write({});
        m_errorLevel = 0;
        return;
    case ServiceControl::Outcome::UnknownService:
        writeError(QStringLiteral("O nome de serviço é inválido.\r\n\r\n") + kNetHelp.arg(2185));
        break;
    case ServiceControl::Outcome::Failed:
        writeError(service + (start ? QStringLiteral(" não pôde ser iniciado.")
                                    : QStringLiteral(" não pôde ser finalizado.")));
        break;
    }
    writeError({});
    m_errorLevel = kNetFailure;
}

void BatchInterpreter::ifErrorLevel(const QString& condition) {
    const auto [keyword, rest] = firstWord(condition);
    const auto [number, command] = firstWord(rest);
    bool numeric = false;
    const int level = number.toInt(&numeric);
    if (keyword.compare(QLatin1String("errorlevel"), Qt::CaseInsensitive) != 0 || !numeric ||
        command.isEmpty()) {
        unknownCommand(QStringLiteral("if"));
        return;
    }
    if (m_errorLevel >= level)
        execute(command);
}

void BatchInterpreter::jumpTo(const QString& label) {
    QString wanted = firstWord(label).first;
    if (wanted.startsWith(QLatin1Char(':')))
        wanted.remove(0, 1);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (labelOf(m_lines.at(i)).compare(wanted, Qt::CaseInsensitive) == 0) {
            m_next = i + 1;
            return;
        }
    }
    writeError(QStringLiteral("O sistema não pode encontrar o rótulo do lote especificado - ") +
               wanted);
    m_errorLevel = 1;
    m_ended = true;
}

// Without a number cmd ends with the error level it has.
void BatchInterpreter::exitWith(const QString& code) {
    if (!code.trimmed().isEmpty())
        m_errorLevel = code.trimmed().toInt();
    m_ended = true;
}

// A quote inside the program word does not end it: "a"b\c" is the program
// ab\c with what follows, never the program a.
void BatchInterpreter::runProgram(const QString& command) {
    QStringList words = splitArguments(command);
    const QString program = words.takeFirst();

    QProcess process;
    process.setProgram(resolved(program));
    process.setArguments(words);
    process.setWorkingDirectory(m_folder);
    process.setProcessEnvironment(m_environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(-1) && process.error() == QProcess::FailedToStart) {
        unknownCommand(commandWord(command));
        return;
    }
    m_output.sink(process.readAllStandardOutput());
    m_errors.sink(process.readAllStandardError());
    // A program ended by a signal failed.
    m_errorLevel = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
}

void BatchInterpreter::unknownCommand(const QString& name) {
    writeError(QLatin1Char('\'') + name +
               QStringLiteral("' não é reconhecido como um comando interno\r\nou externo, um "
                              "programa operável ou um arquivo em lotes."));
    m_errorLevel = kUnknownCommand;
}

void BatchInterpreter::unsupportedSyntax(const QString& line, QChar operation) {
    const QString reason =
        operation == QLatin1Char('^')
            ? QStringLiteral("\"^\" no fim da linha a continuaria na seguinte")
            : QStringLiteral("\"%1\" fora de aspas encadeia, canaliza ou redireciona comandos")
                  .arg(operation);
    writeError(reason +
               QStringLiteral(", o que este interpretador de comandos não faz; o lote termina "
                              "nesta linha:\r\n") +
               line);
    m_errorLevel = kSyntaxError;
    m_ended = true;
}

// cmd's expansion in a batch file: %NAME% is the variable's value (nothing
// when it is not set), %0 the batch file, %% one percent sign; a lone percent
// sign is dropped.
QString BatchInterpreter::expand(const QString& line) const {
    QString result;
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar ch = line.at(i);
        if (ch != QLatin1Char('%')) {
            result.append(ch);
            ++i;
            continue;
        }
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
        if (next == QLatin1Char('%') || next.isDigit()) {
            if (next == QLatin1Char('%'))
                result.append(QLatin1Char('%'));
            else if (next == QLatin1Char('0'))
                result.append(m_batchFile);
            i += 2;
            continue;
        }
        const qsizetype closing = line.indexOf(QLatin1Char('%'), i + 1);
        if (closing < 0) {
            ++i;
            continue;
        }
        result.append(variable(line.mid(i + 1, closing - i - 1)));
        i = closing + 1;
    }
    return result;
}

QString BatchInterpreter::variable(const QString& name) const {
    const QStringList names = m_environment.keys();
    for (const QString& existing : names) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return m_environment.value(existing);
    }
    return {};
}

QString BatchInterpreter::resolved(const QString& path) const {
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(m_folder).absoluteFilePath(native);
}

void BatchInterpreter::write(const QString& text) const {
    const QString line = text + QStringLiteral("\r\n");
    m_output.sink(m_output.utf8 ? line.toUtf8() : toOem(line));
}

// cmd echoes the batch file's own bytes, and whoever reads its output reads
// them in code page 850: the bars of 0xDC and 0xDF the updater writes are the
// console's half blocks, not letters. A person at a terminal here reads the
// file's text.
void BatchInterpreter::writeEcho(const QString& text) const {
    const QString line = text + QStringLiteral("\r\n");
    m_output.sink(m_output.utf8 ? line.toUtf8() : toAnsi(line));
}

void BatchInterpreter::writeError(const QString& text) const {
    const QString line = text + QStringLiteral("\r\n");
    m_errors.sink(m_errors.utf8 ? line.toUtf8() : toOem(line));
}

} // namespace platform
