#include "support/ServiceStandIns.h"

#include "platform/CommandInterpreter.h"
#include "platform/ServiceControl.h"
#include "support/FileContents.h"

#include <QFile>
#include <stdexcept>

namespace testing_support {
namespace {

void writeScript(const QString& path, const QString& log, const QString& firstCase, int firstCode,
                 const QString& secondCase, int secondCode) {
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "printf '%s\\n' \"$*\" >> '%1'\n"
                                          "case \"$1\" in\n"
                                          "  %2) exit %3 ;;\n"
                                          "  %4) exit %5 ;;\n"
                                          "esac\n"
                                          "exit 0\n")
                               .arg(log, firstCase)
                               .arg(firstCode)
                               .arg(secondCase)
                               .arg(secondCode);
    writeFileBytes(path, script.toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

QStringList recordedLines(const QString& log) {
    return QString::fromUtf8(fileBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

ServiceStandIns::ServiceStandIns(const QString& programFolder)
    : m_serviceProgram(programFolder + QStringLiteral("DOWNLOAD_VELT8_SV"))
    , m_systemctl(m_records.filePath(QStringLiteral("systemctl"))) {
    const QString interpreter = programFolder + QLatin1String(platform::kCommandInterpreterProgram);
    if (!QFile::copy(qEnvironmentVariable("VELT_CMD_BIN"), interpreter))
        throw std::runtime_error("VELT_CMD_BIN does not name the command interpreter");
    if (qEnvironmentVariableIsSet(platform::kSystemctlVariable))
        m_previousSystemctl = qgetenv(platform::kSystemctlVariable);
    qputenv(platform::kSystemctlVariable, QFile::encodeName(m_systemctl));
    writeScripts();
}

ServiceStandIns::~ServiceStandIns() {
    if (m_previousSystemctl)
        qputenv(platform::kSystemctlVariable, *m_previousSystemctl);
    else
        qunsetenv(platform::kSystemctlVariable);
}

void ServiceStandIns::setServiceProgramExit(const QString& argument, int code) {
    (argument == QLatin1String("/INSTALL") ? m_install : m_uninstall) = code;
    writeScripts();
}

void ServiceStandIns::setSystemctlExit(const QString& verb, int code) {
    (verb == QLatin1String("start") ? m_start : m_stop) = code;
    writeScripts();
}

QStringList ServiceStandIns::serviceProgramCalls() const {
    return recordedLines(m_records.filePath(QStringLiteral("servico.log")));
}

QStringList ServiceStandIns::systemctlCalls() const {
    return recordedLines(m_records.filePath(QStringLiteral("systemctl.log")));
}

void ServiceStandIns::writeScripts() const {
    writeScript(m_serviceProgram, m_records.filePath(QStringLiteral("servico.log")),
                QStringLiteral("/INSTALL"), m_install, QStringLiteral("/UNINSTALL"), m_uninstall);
    writeScript(m_systemctl, m_records.filePath(QStringLiteral("systemctl.log")),
                QStringLiteral("start"), m_start, QStringLiteral("stop"), m_stop);
}

} // namespace testing_support
