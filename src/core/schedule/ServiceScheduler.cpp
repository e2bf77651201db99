/*
 * Runs the scheduled unattended update. minuteReached reads the schedule for each minute, and
 * start launches the update program in a QProcess. readLines turns the merged output into history
 * lines, emitting each one as lineWritten. finish writes the log and emits runFinished. The
 * history, the partial-line buffer, the start minute and the account are shared by these steps,
 * and start resets them for each run. Reading the configuration and writing the log both happen
 * while acting as the run's account.
 */
#include "core/schedule/ServiceScheduler.h"

#include "core/schedule/ScheduleTick.h"
#include "core/schedule/TCONFDB.h"
#include "core/settings/InstallationPaths.h"
#include "core/support/Error.h"

#include <QDir>
#include <QProcess>

namespace core {

ServiceScheduler::ServiceScheduler(const InstallationPaths& paths, Preparation prepare,
                                   QObject* parent)
    : QObject(parent)
    , m_paths(paths)
    , m_prepare(std::move(prepare))
    , m_process(new QProcess(this)) {
    // With no input, a child that reads stdin gets end of file at once instead of waiting.
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Error output joins standard output in the same history, in the order it came.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ServiceScheduler::readLines);
    connect(m_process, &QProcess::finished, this, [this](int, QProcess::ExitStatus status) {
        // The program's last lines are read first, so the crash note comes after them.
        readLines();
        if (status == QProcess::CrashExit)
            add(QStringLiteral("A atualização agendada terminou de forma anormal."));
        finish();
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that failed to start never emits finished, so the run is ended here instead.
        if (error != QProcess::FailedToStart)
            return;
        add(QStringLiteral("Não foi possível iniciar %1: %2")
                .arg(QDir::toNativeSeparators(m_program), m_process->errorString()));
        finish();
    });
}

ServiceScheduler::~ServiceScheduler() {
    // The service is stopping: the run in progress is left to end by itself
    // as the service manager stops the whole group.
    m_process->disconnect(this);
}

bool ServiceScheduler::running() const {
    return m_process->state() != QProcess::NotRunning;
}

// A VELT.INI that cannot be read leaves the minute alone; the next minute
// reads it again.
void ServiceScheduler::minuteReached(const QDateTime& minute) {
    // While a run is going, its stored account is reused and the preparation is skipped.
    const MinuteContext context = running() ? MinuteContext{m_account, QString()} : m_prepare();
    TickAction action;
    try {
        const platform::ActingAs acting(context.account);
        const TCONFDB schedule(m_paths);
        action = scheduledAction(schedule.AgendaDownload(), minute, running());
    } catch (const Error& error) {
        // The error is emitted directly rather than added, so it leaves the history of any run in
        // progress untouched.
        Q_EMIT lineWritten(error.message());
        return;
    }
    if (action == TickAction::Cancel) {
        // The cancel notice goes into the history of the busy run, so it ends up in that run's
        // log.
        add(MessageHistory::separator());
        add(cancelledScheduleMessage(minute));
        add(MessageHistory::separator());
    } else if (action == TickAction::Run) {
        start(minute, context);
    }
}

void ServiceScheduler::add(const QString& message) {
    // Emits each line the history gained from this message, found by comparing its line count
    // before and after the add.
    const qsizetype before = m_history.lines().size();
    m_history.add(message);
    for (qsizetype i = before; i < m_history.lines().size(); ++i)
        Q_EMIT lineWritten(m_history.lines().at(i));
}

void ServiceScheduler::start(const QDateTime& minute, const MinuteContext& context) {
    // Each run starts with an empty history and buffer, so its log holds only its own lines.
    m_history.clear();
    m_pending.clear();
    m_started = minute;
    m_account = context.account;
    if (const QString* refusal = std::get_if<QString>(&context.run)) {
        refuse(minute, *refusal);
        return;
    }
    const UpdateCommand& command = std::get<UpdateCommand>(context.run);
    m_program = command.program;
    // Without an account the modifier is cleared, so a previous run's account switch is not
    // applied again.
    m_process->setChildProcessModifier(m_account ? m_account->switchTo : std::function<void()>());
    // An empty environment means the child inherits the system environment.
    m_process->setProcessEnvironment(command.environment.isEmpty()
                                         ? QProcessEnvironment::systemEnvironment()
                                         : command.environment);
    try {
        const platform::ActingAs acting(m_account);
        PastaLog(m_paths.LocalizaIni(QLatin1String(InstallationPaths::kVeltIni)));
    } catch (const Error&) {
        // The end of the run says why its log is missing.
    }
    m_process->start(command.program, command.arguments);
}

// A refused run leaves its reason where the run's history would be.
void ServiceScheduler::refuse(const QDateTime& minute, const QString& reason) {
    add(MessageHistory::separator());
    add(QStringLiteral("A atualização agendada para %1 não foi iniciada: %2")
            .arg(minute.toString(QStringLiteral("dd/MM/yyyy 'as' HH:mm")), reason));
    add(MessageHistory::separator());
    // A refused run still writes its log and emits runFinished, as a run that finished would.
    finish();
}

void ServiceScheduler::readLines() {
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    // Bytes after the last LF wait in m_pending for more output; for example, "ab\r\nc" adds "ab"
    // and keeps "c".
    while ((end = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        add(QString::fromUtf8(line));
    }
}

void ServiceScheduler::finish() {
    readLines();
    // Output that ends without a newline is added as a last line.
    if (!m_pending.isEmpty())
        add(QString::fromUtf8(std::exchange(m_pending, {})));
    QString logFile;
    try {
        // When the log cannot be written, logFile stays empty and runFinished reports an empty
        // path.
        const platform::ActingAs acting(m_account);
        logFile = m_history.writeLog(
            m_paths.LocalizaIni(QLatin1String(InstallationPaths::kVeltIni)), m_started);
    } catch (const Error& error) {
        Q_EMIT lineWritten(error.message());
    }
    Q_EMIT runFinished(logFile);
}

} // namespace core
