#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace testing_support {

// A program folder ready to run the service batch files, with stand-ins for
// what no test may touch. While it lives:
// - the folder holds our command interpreter (copied from VELT_CMD_BIN) and
//   a stand-in service program DOWNLOAD_VELT8_SV, a "#!" script that records
//   its arguments and exits with the code set for them; when that code is 0,
//   /INSTALL leaves a unit file in the unit folder and /UNINSTALL removes it;
// - this process and the programs it starts control services through a
//   stand-in systemctl that records its arguments and exits with the code set
//   for the verb (0 unless set); asked with "show" for a unit's load state,
//   it answers from the unit folder, and that question is not recorded;
// - the unit folder (VELT_UNIDADES_SERVICO) is a temporary one.
class ServiceStandIns {
public:
    explicit ServiceStandIns(const QString& programFolder);
    ~ServiceStandIns();
    ServiceStandIns(const ServiceStandIns&) = delete;
    ServiceStandIns& operator=(const ServiceStandIns&) = delete;

    // "/INSTALL" or "/UNINSTALL".
    void setServiceProgramExit(const QString& argument, int code);
    // "start" or "stop"; 5 is systemctl's unknown unit.
    void setSystemctlExit(const QString& verb, int code);
    // The service as installed by hand: its unit file there or not.
    void setInstalled(bool installed) const;
    // A system on which no service manager runs: no systemctl to ask.
    void removeServiceManager() const;

    // One line per call: the arguments, blank-separated.
    QStringList serviceProgramCalls() const;
    QStringList systemctlCalls() const;

    QString serviceProgram() const { return m_serviceProgram; }

private:
    void writeScripts() const;

    QTemporaryDir m_records;
    QString m_serviceProgram;
    QString m_systemctl;
    QString m_units;
    int m_install = 0;
    int m_uninstall = 0;
    int m_start = 0;
    int m_stop = 0;
    std::optional<QByteArray> m_previousSystemctl;
    std::optional<QByteArray> m_previousUnits;
};

} // namespace testing_support
