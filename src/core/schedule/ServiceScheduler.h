#pragma once

#include "core/settings/MessageHistory.h"
#include "platform/ServiceAccount.h"

#include <QDateTime>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

class QProcess;

namespace core {

class InstallationPaths;

// The schedule served by the service program: at every minute the schedule
// is read afresh from VELT.INI and, when the minute is scheduled, the
// unattended update runs as a program of its own (atualizador verificar
// --automatico), as the minute's account. Its history lines, with the
// cancellations of slots reached while it still ran, become the log file of
// that run, written with that account's rights.
class ServiceScheduler : public QObject {
    Q_OBJECT
public:
    struct UpdateCommand {
        QString program;
        QStringList arguments;
        // Empty for this process's own.
        QProcessEnvironment environment;
    };

    // What one minute works with, decided afresh every minute: the account
    // whose rights the schedule is read and the log written with (none: the
    // service's own), which the run also takes, and the run, or why the
    // scheduled runs are refused now.
    struct MinuteContext {
        std::optional<platform::LocalAccount> account;
        std::variant<UpdateCommand, QString> run;
    };
    using Preparation = std::function<MinuteContext()>;

    ServiceScheduler(const InstallationPaths& paths, Preparation prepare,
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
    void start(const QDateTime& minute, const MinuteContext& context);
    void refuse(const QDateTime& minute, const QString& reason);
    void readLines();
    void finish();

    const InstallationPaths& m_paths;
    Preparation m_prepare;
    // The account of the run in progress, or of the last one.
    std::optional<platform::LocalAccount> m_account;
    QString m_program;
    QProcess* m_process;
    QByteArray m_pending;
    MessageHistory m_history;
    QDateTime m_started;
};

} // namespace core
