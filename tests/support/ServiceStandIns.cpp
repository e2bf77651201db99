/*
 * Prepares a program folder for the service batch files. The command interpreter from VELT_CMD_BIN
 * is copied in, and two shell scripts are written: the service program in the folder and a
 * systemctl in a temporary records folder. The environment variables that name systemctl and the
 * unit folder are repointed while the object lives. The exit codes chosen by the setters are baked
 * into the script text, so each setter rewrites both scripts. Both scripts append their arguments
 * to log files that the query methods split into lines. The unit file that the service program
 * creates or removes is what the systemctl script reports for "show".
 */
#include "support/ServiceStandIns.h"

#include "platform/CommandInterpreter.h"
#include "platform/ServiceControl.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace testing_support {
namespace {

// The scripts read this variable when they run, so a test that changes it redirects them.
constexpr const char* kUnitsVariable = "VELT_UNIDADES_SERVICO";
// This is the unit name written into the service program script; that script and setInstalled
// create or remove a file with this name.
const QString kUnit = QStringLiteral("DOWNLOAD_VELT8_SV.service");

// The owner's execute bit makes the written "#!" script runnable by path.
void writeScript(const QString& path, const QString& script) {
    writeFileBytes(path, script.toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

// A missing log reads as empty, so a program never called yields an empty list, and the final
// newline leaves no empty entry.
QStringList recordedLines(const QString& log) {
    return QString::fromUtf8(fileBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// This returns the old value, or nullopt if the variable was unset, so restoreVariable can undo it
// exactly.
std::optional<QByteArray> replaceVariable(const char* name, const QString& value) {
    std::optional<QByteArray> previous;
    if (qEnvironmentVariableIsSet(name))
        previous = qgetenv(name);
    qputenv(name, QFile::encodeName(value));
    return previous;
}

void restoreVariable(const char* name, const std::optional<QByteArray>& previous) {
    if (previous)
        qputenv(name, *previous);
    else
        qunsetenv(name);
}

} // namespace

// m_records is declared first, so it already exists when the later members take paths inside it.
ServiceStandIns::ServiceStandIns(const QString& programFolder)
    : m_serviceProgram(programFolder + QStringLiteral("DOWNLOAD_VELT8_SV"))
    , m_systemctl(m_records.filePath(QStringLiteral("systemctl")))
    , m_units(m_records.filePath(QStringLiteral("unidades"))) {
    const QString interpreter = programFolder + QLatin1String(platform::kCommandInterpreterProgram);
    // This fails when VELT_CMD_BIN is unset or the copy cannot be made.
    if (!QFile::copy(qEnvironmentVariable("VELT_CMD_BIN"), interpreter))
        throw std::runtime_error("VELT_CMD_BIN does not name the command interpreter");
    QDir().mkpath(m_units);
    // The destructor puts both previous values back.
    m_previousSystemctl = replaceVariable(platform::kSystemctlVariable, m_systemctl);
    m_previousUnits = replaceVariable(kUnitsVariable, m_units);
    writeScripts();
}

ServiceStandIns::~ServiceStandIns() {
    restoreVariable(platform::kSystemctlVariable, m_previousSystemctl);
    restoreVariable(kUnitsVariable, m_previousUnits);
}

void ServiceStandIns::setServiceProgramExit(const QString& argument, int code) {
    (argument == QLatin1String("/INSTALL") ? m_install : m_uninstall) = code;
    writeScripts();
}

void ServiceStandIns::removeServiceManager() const {
    QFile::remove(m_systemctl);
}

void ServiceStandIns::setSystemctlExit(const QString& verb, int code) {
    (verb == QLatin1String("start") ? m_start : m_stop) = code;
    writeScripts();
}

void ServiceStandIns::setInstalled(bool installed) const {
    const QString unit = QDir(m_units).filePath(kUnit);
    if (installed)
        writeFileBytes(unit, "[Service]\n");
    else
        QFile::remove(unit);
}

QStringList ServiceStandIns::serviceProgramCalls() const {
    // This uses the same log path that writeScripts bakes into the service program.
    return recordedLines(m_records.filePath(QStringLiteral("servico.log")));
}

QStringList ServiceStandIns::systemctlCalls() const {
    return recordedLines(m_records.filePath(QStringLiteral("systemctl.log")));
}

// Both read the unit folder when they run: a test may name another one.
void ServiceStandIns::writeScripts() const {
    // The first arg fills %1 and %2, and the later ones fill %3 and %4; "%s" is left for printf.
    // With m_install at 3, the line reads "[ 3 -eq 0 ] || exit 3", so /INSTALL exits 3 and creates
    // no unit file.
    writeScript(m_serviceProgram,
                QStringLiteral("#!/bin/sh\n"
                               "printf '%s\\n' \"$*\" >> '%1'\n"
                               "unit=\"$VELT_UNIDADES_SERVICO/%2\"\n"
                               "case \"$1\" in\n"
                               "  /INSTALL) [ %3 -eq 0 ] || exit %3; : > \"$unit\" ;;\n"
                               "  /UNINSTALL) [ %4 -eq 0 ] || exit %4; rm -f \"$unit\" ;;\n"
                               "esac\n"
                               "exit 0\n")
                    .arg(m_records.filePath(QStringLiteral("servico.log")), kUnit)
                    .arg(m_install)
                    .arg(m_uninstall));
    // "show" is answered before the printf that logs a call, which is why load-state questions
    // never appear in systemctlCalls.
    writeScript(m_systemctl,
                QStringLiteral("#!/bin/sh\n"
                               "if [ \"$1\" = show ]; then\n"
                               "  if [ -e \"$VELT_UNIDADES_SERVICO/$2\" ]; then echo loaded; "
                               "else echo not-found; fi\n"
                               "  exit 0\n"
                               "fi\n"
                               "printf '%s\\n' \"$*\" >> '%1'\n"
                               "case \"$1\" in\n"
                               "  start) exit %2 ;;\n"
                               "  stop) exit %3 ;;\n"
                               "esac\n"
                               "exit 0\n")
                    .arg(m_records.filePath(QStringLiteral("systemctl.log")))
                    .arg(m_start)
                    .arg(m_stop));
}

} // namespace testing_support
