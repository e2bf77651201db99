#pragma once

#include "core/shell/MessageHistory.h"

#include <QDateTime>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>

class QProcess;

namespace core {

class InstallationPaths;

// The schedule served by the service program: at every minute the schedule
// is read afresh from VELT.INI and, when the minute is scheduled, the
// unattended update runs as a program of its own (atualizador verificar
// --automatico). Its history lines, with the cancellations of slots reached
// while it still ran, become the log file of that run.
class ServiceScheduler : public QObject {
    Q_OBJECT
public:
    struct UpdateCommand {
        QString program;
        QStringList arguments;
        // Run in the child before the program starts (the account it runs as).
        std::function<void()> childSetup;
        // Empty for this process's own.
        QProcessEnvironment environment;
    };

    ServiceScheduler(const InstallationPaths& paths, UpdateCommand command,
                     QObject* parent = nullptr);
    ~ServiceScheduler() override;

    void minuteReached(const QDateTime& minute);
    bool running() const;

Q_SIGNALS:
    // Each history line as it is written.
    void lineWritten(const QString& line);
    // A run ended; its log file (empty when none could be written).
    void runFinished(const QString& logFile);

private:
    void add(const QString& message);
    void start(const QDateTime& minute);
    void readLines();
    void finish();

    const InstallationPaths& m_paths;
    UpdateCommand m_command;
    QProcess* m_process;
    QByteArray m_pending;
    MessageHistory m_history;
    QDateTime m_started;
};

} // namespace core
