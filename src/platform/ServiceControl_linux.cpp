#include "platform/ServiceControl.h"

#include <QFileInfo>
#include <QProcess>

namespace platform {
namespace {

// systemctl's exit code for a unit that does not exist.
constexpr int kUnitNotFound = 5;
constexpr int kQueryTimeoutMs = 10000;

class SystemdServiceControl : public ServiceControl {
public:
    explicit SystemdServiceControl(QString systemctl)
        : m_systemctl(std::move(systemctl)) {}

    Outcome start(const QString& name) override { return run(QStringLiteral("start"), name); }
    Outcome stop(const QString& name) override { return run(QStringLiteral("stop"), name); }

    // The unit's load state is "not-found" when no unit file defines it; a
    // masked or broken unit is installed all the same. A service manager
    // that cannot be asked, or does not answer within the time a start of
    // the window may wait, knows of none.
    bool isInstalled(const QString& name) const override {
        QProcess process;
        process.setProgram(m_systemctl);
        process.setArguments({QStringLiteral("show"), name + QStringLiteral(".service"),
                              QStringLiteral("--property=LoadState"), QStringLiteral("--value")});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        if (!process.waitForFinished(kQueryTimeoutMs) ||
            process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return false;
        const QByteArray state = process.readAllStandardOutput().trimmed();
        return !state.isEmpty() && state != "not-found";
    }

private:
    // systemctl's own messages go to our errors; NET's texts tell the outcome.
    Outcome run(const QString& verb, const QString& name) const {
        QProcess process;
        process.setProgram(m_systemctl);
        process.setArguments({verb, name});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
            return Outcome::Failed;
        if (process.exitCode() == kUnitNotFound)
            return Outcome::UnknownService;
        return process.exitCode() == 0 ? Outcome::Done : Outcome::Failed;
    }

    QString m_systemctl;
};

class NoServiceManager : public ServiceControl {
public:
    Outcome start(const QString&) override { return Outcome::UnknownService; }
    Outcome stop(const QString&) override { return Outcome::UnknownService; }
    bool isInstalled(const QString&) const override { return false; }
};

} // namespace

std::optional<QString> systemctlProgram() {
    const QString standIn = qEnvironmentVariable(kSystemctlVariable);
    if (!standIn.isEmpty())
        return QFileInfo(standIn).isExecutable() ? std::optional<QString>(standIn) : std::nullopt;
    if (QFileInfo(QStringLiteral("/run/systemd/system")).isDir())
        return QStringLiteral("systemctl");
    return std::nullopt;
}

std::unique_ptr<ServiceControl> createSystemServiceControl() {
    if (const auto program = systemctlProgram())
        return std::make_unique<SystemdServiceControl>(*program);
    return std::make_unique<NoServiceManager>();
}

} // namespace platform
