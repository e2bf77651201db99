#pragma once

#include "core/install/UpdateWork.h"

#include <QString>
#include <QStringList>
#include <array>

namespace core {

// The programs a run starts once its modules are in place: the installers
// among the modules it installed, one after the other in the configured
// order, and the family's server module it replaced. A program that fails,
// or that an awaited wait ends past its limit, is a failure of the run,
// which goes on with the next.
class RunPrograms {
public:
    explicit RunPrograms(UpdateWork& work)
        : m_work(work)
        , m_failures(work) {}

    // A module installed: when it is one of the installers, it runs.
    void moduleInstalled(const QString& name);
    // Silently when unattended or when the box is ticked.
    void runInstallers();
    void restartServer(const QString& program);

    int failures() const { return m_failures.count(); }

private:
    void runInstaller(const QString& installer, const QStringList& parameters);
    void startOrReport(const QString& program, const QStringList& parameters, bool wait);
    bool start(const QString& program, const QStringList& arguments, bool wait);

    UpdateWork& m_work;
    PhaseFailures m_failures;
    std::array<bool, 5> m_installers{};
};

} // namespace core
