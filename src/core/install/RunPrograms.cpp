#include "core/install/RunPrograms.h"

#include "core/install/ProcessControl.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"

#include <QDir>

namespace core {

void RunPrograms::moduleInstalled(const QString& name) {
    const QStringList& installers = m_work.config().installerModules;
    for (qsizetype k = 0; k < installers.size() && k < qsizetype(m_installers.size()); ++k) {
        if (name.toUpper() == installers.at(k).toUpper())
            m_installers[k] = true;
    }
}

void RunPrograms::runInstallers() {
    const QStringList parameters =
        m_work.reporter().unattended() || m_work.options().silentInstallers
            ? QStringList{QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")}
            : QStringList{};
    const QStringList& installers = m_work.config().installerModules;
    for (qsizetype k = 0; k < installers.size() && k < qsizetype(m_installers.size()); ++k) {
        if (m_installers[k])
            runInstaller(installers.at(k), parameters);
    }
}

void RunPrograms::restartServer(const QString& program) {
    startOrReport(program, {}, false);
}

// An installer that fails is a failure of its module: the module arrived,
// but what it installs did not.
void RunPrograms::runInstaller(const QString& installer, const QStringList& parameters) {
    try {
        startOrReport(pathIgnoringCase(m_work.options().executablesFolder, installer), parameters,
                      true);
    } catch (const ProgramFailed& failed) {
        m_failures.report(QStringLiteral("O instalador %1 não concluiu a instalação: %2")
                              .arg(installer.toLower(), failed.message()));
    }
}

// A program that started and then failed is its caller's to report.
void RunPrograms::startOrReport(const QString& program, const QStringList& parameters, bool wait) {
    try {
        if (!start(program, parameters, wait))
            m_failures.report(QStringLiteral("Não foi possível executar o programa %1.")
                                  .arg(QDir::toNativeSeparators(program)));
    } catch (const ProgramFailed&) {
        throw;
    } catch (const Error& error) {
        m_failures.report(error.message());
    }
}

// An awaited program that never ends must not hold the update: past its
// limit it is ended and reported, and the run goes on as after a program
// that failed.
bool RunPrograms::start(const QString& program, const QStringList& arguments, bool wait) {
    try {
        return ExecutaEAguarda(program, arguments, false, wait, m_work.startRules(wait));
    } catch (const ProgramTimedOut& timedOut) {
        m_failures.report(timedOut.message());
        return true;
    }
}

} // namespace core
