/*
 * Drives core::ServiceScheduler minute by minute, using the schedule in the program folder's INI
 * and a shell script run as the update, then checks the log it writes. The fixture writes the
 * schedule, creates the script and a FIFO beside it, and builds a scheduler whose preparation
 * always returns that script. The script blocks reading the FIFO, so a run stays alive until
 * endRun writes a line. Each finished run is reported through runFinished, whose first argument is
 * the path of the log, and the tests read that file back.
 */
#include "core/schedule/ServiceScheduler.h"

#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A fixed Monday, so the day part of the schedule matches without depending on the real clock.
const QDate kMonday(2026, 12, 14);

QDateTime monday(int hour, int minute) {
    return QDateTime(kMonday, QTime(hour, minute));
}

// Every minute the same run, with the service's own account.
core::ServiceScheduler::Preparation runOf(const QString& program, const QStringList& arguments) {
    // The scheduler calls this preparation at each scheduled minute, and an UpdateCommand in the
    // second field asks it to start program with arguments.
    return [program, arguments] {
        return core::ServiceScheduler::MinuteContext{
            std::nullopt, core::ServiceScheduler::UpdateCommand{program, arguments, {}}};
    };
}

class ServiceSchedulerTest : public ::testing::Test {
protected:
    // QSignalSpy::wait and the child process need a Qt application object, and only one may exist
    // per process, so the statics keep a single one alive for the whole suite.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "service_scheduler_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }

    ServiceSchedulerTest() {
        // Monday at 08:00 and 08:30, the minutes the first test reaches.
        schedule(QStringLiteral("SEG;"), QStringLiteral("08:00;08:30;"));
        // The update's stand-in: its history lines, then a pause the test ends.
        testing_support::writeFileBytes(script,
                                        "#!/bin/sh\necho \"Verificando $*\"\n"
                                        "printf 'Fim da Atualiza\\303\\247\\303\\243o!\\r\\n'\n"
                                        "read pausa < \"$0.fifo\"\n");
        // The script has to be executable to start. Its FIFO is named after the script path plus
        // ".fifo", which is what the script's "$0.fifo" reads.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::mkfifo(QFile::encodeName(script + QStringLiteral(".fifo")).constData(), 0600);
    }

    void schedule(const QString& days, const QString& times) {
        core::IniFile(env.programFolder() + QStringLiteral("VELT.INI"))
            .writeStrings(QStringLiteral("COFIG"), {{QStringLiteral("Download_Semana"), days},
                                                    {QStringLiteral("Download_Hora"), times}});
    }

    // Lets the stand-in end and waits for the log.
    QString endRun() {
        // The spy exists before the line is written, so a run that ends at once still has its
        // signal caught.
        QSignalSpy finished(&scheduler, &core::ServiceScheduler::runFinished);
        QFile fifo(script + QStringLiteral(".fifo"));
        // Opening a FIFO for writing waits until the running script has opened it for reading, so
        // the line always reaches the script.
        fifo.open(QIODevice::WriteOnly);
        fifo.write("\n");
        fifo.close();
        EXPECT_TRUE(finished.wait(10000));
        // The first argument of the first emission, which is the path of the log.
        return finished.value(0).value(0).toString();
    }

    testing_support::TestEnvironment env;
    core::InstallationPaths paths{env};
    QString script = env.path(QStringLiteral("atualizador"));
    core::ServiceScheduler scheduler{paths, runOf(script, {QStringLiteral("--automatico")})};
};

TEST_F(ServiceSchedulerTest, AScheduledMinuteRunsTheUpdateAndLogsItsHistory) {
    // 07:59 is not in the schedule, so nothing starts.
    scheduler.minuteReached(monday(7, 59));
    EXPECT_FALSE(scheduler.running());
    scheduler.minuteReached(monday(8, 0));
    EXPECT_TRUE(scheduler.running());
    scheduler.minuteReached(monday(8, 30)); // still running: cancelled
    const QString log = endRun();

    // The log goes into DownloadLog under the program folder, and its name is built from the date
    // and the hour and minute that started the run.
    EXPECT_EQ(QFileInfo(log).dir().absolutePath() + QLatin1Char('/'),
              env.programFolder() + QStringLiteral("DownloadLog/"));
    EXPECT_EQ(QFileInfo(log).fileName(), QStringLiteral("LOG_20261214_0800.TXT"));
    // The file is read as Latin-1. The script printed UTF-8, so finding the accented line here
    // shows that the log stores it as single bytes.
    const QString written = QString::fromLatin1(testing_support::fileBytes(log));
    EXPECT_TRUE(written.contains(QStringLiteral("Verificando --automatico\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("O agendamento do atualizador na data 14/12/2026 "
                                                "as 08:30 foi cancelado.")));
    EXPECT_TRUE(written.contains(QStringLiteral("Fim da Atualização!\r\n"))); // Windows-1252
}

TEST_F(ServiceSchedulerTest, TheScheduleIsReadAgainAtEveryMinute) {
    // Tuesday only, so the Monday minute starts nothing. Then a lower-case day and a time without
    // its trailing semicolon still match, which proves the file is read again at each minute.
    schedule(QStringLiteral("TER;"), QStringLiteral("08:00;"));
    scheduler.minuteReached(monday(8, 0));
    EXPECT_FALSE(scheduler.running());
    schedule(QStringLiteral("seg"), QStringLiteral("08:30"));
    scheduler.minuteReached(monday(8, 30));
    EXPECT_TRUE(scheduler.running());
    endRun();
}

TEST_F(ServiceSchedulerTest, AnUpdateThatCannotStartIsLogged) {
    // A program path that does not exist. The start fails, and runFinished may already have been
    // emitted inside minuteReached, so the count is checked before waiting.
    core::ServiceScheduler missing(paths, runOf(env.path(QStringLiteral("nada")), {}));
    QSignalSpy finished(&missing, &core::ServiceScheduler::runFinished);
    missing.minuteReached(monday(8, 0));
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
    EXPECT_TRUE(QString::fromLatin1(testing_support::fileBytes(finished[0][0].toString()))
                    .contains(QStringLiteral("Não foi possível iniciar")));
    EXPECT_FALSE(missing.running());
}

// A run refused at its minute (the account it would take is unknown, the
// program may be changed by others) leaves its reason in the log.
TEST_F(ServiceSchedulerTest, ARefusedRunLeavesItsReasonInTheLog) {
    // The second field holds a message instead of a command, which refuses the run. The signal
    // comes synchronously, so no wait is needed.
    core::ServiceScheduler refusing(paths, [] {
        return core::ServiceScheduler::MinuteContext{
            std::nullopt, QStringLiteral("A conta EMPRESA\\x não existe neste sistema.")};
    });
    QSignalSpy finished(&refusing, &core::ServiceScheduler::runFinished);
    refusing.minuteReached(monday(8, 0));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(QString::fromLatin1(testing_support::fileBytes(finished[0][0].toString()))
                    .contains(QStringLiteral("A atualização agendada para 14/12/2026 as 08:00 "
                                             "não foi iniciada: A conta EMPRESA\\x não existe "
                                             "neste sistema.")));
    EXPECT_FALSE(refusing.running());
}

} // namespace
