#include "platform/ServiceControl.h"

#include <QFileInfo>
#include <QProcess>

namespace platform {
namespace {

// systemctl's exit code for a unit that does not exist.
constexpr int kUnitNotFound = 5;

class SystemdServiceControl : public ServiceControl {
public:
    explicit SystemdServiceControl(QString systemctl)
        : m_systemctl(std::move(systemctl)) {}

    Outcome start(const QString& name) override { return run(QStringLiteral("start"), name); }
    Outcome stop(const QString& name) override { return run(QStringLiteral("stop"), name); }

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
};

} // namespace

std::optional<QString> systemctlProgram() {
    const QString standIn = qEnvironmentVariable(kSystemctlVariable);
    if (!standIn.isEmpty())
        return standIn;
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
