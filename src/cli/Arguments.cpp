/*
 * Parses a subcommand's command line: Arguments removes options from its own copy of the list,
 * leaving positionals for a final check. Secret options are also blanked in the real argv, which
 * keepProcessArguments must have stored first; until then blanking does nothing.
 * ProgramEnvironment reads --pasta-programa, overrides the program folder with it, and reports a
 * missing VELT.INI as a warning or as an error.
 */
#include "cli/Arguments.h"

#include "core/settings/InstallationPaths.h"
#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/support/FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace cli {
namespace {

// Zero and null until keepProcessArguments runs, so the blanking loop below then does no pass.
struct ProcessArguments {
    int count = 0;
    char** values = nullptr;
};

ProcessArguments& processArguments() {
    static ProcessArguments arguments;
    return arguments;
}

// Overwrites with spaces every value that follows the option name.
void blankValuesOf(const QString& name) {
    // encodeName gives the local 8-bit bytes the process's argv uses, so the comparison is byte
    // for byte.
    const QByteArray option = QFile::encodeName(name);
    const ProcessArguments& process = processArguments();
    // Starts at 1 to skip the program name; at + 1 < count keeps a value after the name. For argv
    // {"p", "--senha", "abc"}: at 1, "abc" becomes "   ", same length, so no other argument moves.
    for (int at = 1; at + 1 < process.count; ++at) {
        if (option == process.values[at])
            std::memset(process.values[at + 1], ' ', std::strlen(process.values[at + 1]));
    }
}

} // namespace

void keepProcessArguments(int argc, char** argv) {
    processArguments() = {argc, argv};
}

std::optional<QString> Arguments::takeOption(const QString& name) {
    // Only the first occurrence is taken; name and value both leave the list, so ["--x", "1", "a"]
    // gives "1" and leaves ["a"].
    const qsizetype at = m_arguments.indexOf(name);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= m_arguments.size())
        throw UsageError{QStringLiteral("a opção %1 precisa de um valor").arg(name)};
    const QString value = m_arguments.at(at + 1);
    m_arguments.remove(at, 2);
    return value;
}

std::optional<QString> Arguments::takeSecretOption(const QString& name) {
    std::optional<QString> value = takeOption(name);
    if (value)
        blankValuesOf(name);
    return value;
}

bool Arguments::takeFlag(const QString& name) {
    // Removes every occurrence; true if there was at least one.
    return m_arguments.removeAll(name) > 0;
}

QStringList Arguments::positionals(qsizetype count) const {
    // An option that no take call consumed is still in the list and is rejected here before the
    // count is checked.
    for (const QString& argument : m_arguments) {
        if (argument.startsWith(QLatin1String("--")))
            throw UsageError{QStringLiteral("opção desconhecida: %1").arg(argument)};
    }
    if (m_arguments.size() != count)
        throw UsageError{QStringLiteral("número de argumentos incorreto")};
    if (m_arguments.contains(QString()))
        throw UsageError{QStringLiteral("argumento vazio")};
    return m_arguments;
}

ProgramEnvironment::ProgramEnvironment(Arguments& arguments)
    : m_system(platform::createSystemEnvironment())
    , m_overridden(*m_system) {
    // The given folder must exist (requireFolder throws otherwise) before it replaces the program
    // folder.
    if (const auto folder = arguments.takeOption(QStringLiteral("--pasta-programa"))) {
        core::requireFolder(QStringLiteral("ler a pasta do programa"), *folder);
        m_overridden.setProgramFolder(*folder);
        m_folderGiven = true;
    }
}

QString ProgramEnvironment::missingVeltIni() const {
    const QString folder = m_overridden.programFolder();
    const QString name = QLatin1String(core::InstallationPaths::kVeltIni);
    if (QFileInfo(core::pathIgnoringCase(folder, name)).isFile())
        return QString();
    if (m_folderGiven)
        return QStringLiteral("não há %1 na pasta %2").arg(name, folder);
    return QStringLiteral("não há %1 na pasta do atualizador, %2").arg(name, folder);
}

// Without --pasta-programa, the folder looked in was a guess.
QString ProgramEnvironment::folderHint() const {
    return m_folderGiven ? QString()
                         : QStringLiteral(" Informe a pasta do programa com --pasta-programa.");
}

void ProgramEnvironment::warnWithoutVeltIni(QTextStream& err) const {
    const QString missing = missingVeltIni();
    // Flushed at once so the warning comes before the subcommand's later output.
    if (!missing.isEmpty())
        err << QStringLiteral("Aviso: %1: valem os valores padrão das suas chaves.").arg(missing)
            << folderHint() << '\n'
            << Qt::flush;
}

void ProgramEnvironment::requireVeltIni(const QString& what) const {
    const QString missing = missingVeltIni();
    if (!missing.isEmpty())
        throw core::Error(QStringLiteral("Não foi possível localizar %1: %2.").arg(what, missing) +
                          folderHint());
}

} // namespace cli
