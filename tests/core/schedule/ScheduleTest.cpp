/*
 * Checks how the download schedule is read from and written to VELT.INI, and how a clock tick
 * becomes an action. The fixture writes a small INI file into the test environment's program
 * folder. A fresh core::TCONFDB built on the installation paths then loads it, so each case sees
 * only the file just written. Writing goes through core::GravaAgenda, and carregaConf reloads the
 * file into the same object. The tick tests fill a TAgenda straight from key strings and need no
 * file.
 */
#include "core/schedule/ScheduleTick.h"
#include "core/schedule/TCONFDB.h"
#include "core/settings/InstallationPaths.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

using core::TAgenda;

namespace {

class ScheduleTest : public ::testing::Test {
protected:
    // Writes the two keys with "\n" endings under a fixed [VELT] section, so a later write can be
    // checked both for keeping that section and for its own line endings.
    void writeSchedule(const QString& days, const QString& times) {
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\nAno=2024\n[COFIG]\nDownload_Semana=") + days +
                              QStringLiteral("\nDownload_Hora=") + times + QLatin1Char('\n'));
    }

    // Read back as Latin-1, so each byte of the written file maps to one character.
    QString veltIni() const {
        QFile file(env.programFolder() + QStringLiteral("VELT.INI"));
        file.open(QIODevice::ReadOnly);
        return QString::fromLatin1(file.readAll());
    }

    testing_support::TestEnvironment env;
    // Declared after env, so env is built first and can be handed to this constructor.
    core::InstallationPaths paths{env};
};

// What a stored pair of keys schedules, written back.
TEST_F(ScheduleTest, LoadsTheStoredKeysAsTheRecordHoldsThem) {
    struct Case {
        const char* days;
        const char* times;
        const char* daysBack;
        const char* slotsBack;
    };
    // Each row holds the raw keys and what storedDays and storedSlots give back after loading.
    // Traced: "8:00;23:30;23:30" keeps only "23:30;", since "8:00" matches no slot and the
    // repeated "23:30" is set once.
    const Case cases[] = {
        {"SEG;QUA;SEX;", "08:00;12:30;", "SEG;QUA;SEX;", "08:00;12:30;"},
        {"seg;qua", "", "SEG;QUA;", ""},      // upper-cased; the last piece counts
        {"SEG; QUA", "", "SEG;", ""},         // a piece starting with a blank matches nothing
        {"  dom;sab;  ", "", "DOM;SAB;", ""}, // surrounding blanks go
        {"SEG;SEG;XYZ;;", "8:00;23:30;23:30", "SEG;", "23:30;"},  // once each; unknowns ignored
        {"SAB;DOM;", "12:30;00:00;", "DOM;SAB;", "00:00;12:30;"}, // written in row order
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        writeSchedule(QLatin1String(c.days), QLatin1String(c.times));
        // Built inside the loop, so each case loads the file just written and nothing carries over
        // from the one before.
        core::TCONFDB schedule(paths);
        EXPECT_EQ(core::storedDays(schedule.AgendaDownload()), QLatin1String(c.daysBack)) << c.days;
        EXPECT_EQ(core::storedSlots(schedule.AgendaDownload()), QLatin1String(c.slotsBack))
            << c.times;
    }
}

TEST_F(ScheduleTest, WritesBothKeysAndKeepsTheRestOfTheFile) {
    writeSchedule(QStringLiteral("SEG;"), QStringLiteral("08:00;"));
    core::TCONFDB schedule(paths);
    TAgenda& agenda = schedule.AgendaDownload();
    // Semana runs in row order from DOM at 0 to SAB at 6, so this drops SEG at 1 and adds SEX at
    // 5. Hora holds half-hour slots, so 47 is 47 × 30 minutes, 23:30.
    agenda.Semana[1].flag = QStringLiteral("N");
    agenda.Semana[5].flag = QStringLiteral("S");
    agenda.Hora[47].flag = QStringLiteral("S");
    core::GravaAgenda(agenda, paths);

    const QString written = veltIni();
    // The rewritten file ends its lines with "\r\n", and the unrelated Ano key survives the
    // rewrite.
    EXPECT_TRUE(written.contains(QStringLiteral("Ano=2024\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("Download_Semana=SEX;\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("Download_Hora=08:00;23:30;\r\n")));

    for (TAgenda::Row& row : agenda.Semana)
        row.flag = QStringLiteral("N");
    for (TAgenda::Row& row : agenda.Hora)
        row.flag = QStringLiteral("x"); // only "S" counts
    core::GravaAgenda(agenda, paths);
    // Reloading after a write with no "S" flags must clear the slot flag that was set in memory
    // before.
    schedule.carregaConf();
    EXPECT_TRUE(veltIni().contains(QStringLiteral("Download_Semana=\r\n")));
    EXPECT_TRUE(veltIni().contains(QStringLiteral("Download_Hora=\r\n")));
    EXPECT_EQ(schedule.AgendaDownload().Hora[47].flag, QStringLiteral("N"));
}

TEST_F(ScheduleTest, AMissingFileSchedulesNothing) {
    core::TCONFDB schedule(paths);
    EXPECT_EQ(core::storedDays(schedule.AgendaDownload()), QString());
    // With no file the rows still carry their texts: slot 16 is 16 × 30 minutes, 08:00.
    EXPECT_EQ(schedule.AgendaDownload().Hora[16].text, QStringLiteral("08:00"));
    EXPECT_EQ(schedule.AgendaDownload().Semana[6].text, QStringLiteral("SAB"));
}

TEST(ScheduleTickTest, OnlyTheScheduledDayAndSlotRun) {
    TAgenda agenda;
    core::loadStoredSchedule(agenda, QStringLiteral("SEG;SAB;"), QStringLiteral("08:00;"));
    const QDate monday(2026, 12, 14);
    const QDate tuesday(2026, 12, 15);
    const QDate saturday(2026, 12, 19);
    struct Case {
        QDate day;
        QTime time;
        bool busy;
        core::TickAction action;
    };
    // Run fires only at the exact minute of a stored slot on a stored day. A busy updater turns
    // that same moment into Cancel, while 07:59, 08:01, 08:30 and Tuesday give Nothing.
    const Case cases[] = {
        {monday, QTime(7, 59), false, core::TickAction::Nothing},
        {monday, QTime(8, 0), false, core::TickAction::Run},
        {monday, QTime(8, 1), false, core::TickAction::Nothing},
        {monday, QTime(8, 0), true, core::TickAction::Cancel},
        {monday, QTime(8, 30), false, core::TickAction::Nothing},
        {tuesday, QTime(8, 0), false, core::TickAction::Nothing},
        {saturday, QTime(8, 0), false, core::TickAction::Run},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::scheduledAction(agenda, QDateTime(c.day, c.time), c.busy), c.action)
            << c.day.toString().toStdString() << ' ' << c.time.toString().toStdString();
    }
}

TEST(ScheduleTickTest, DayCodesComeFromTheDayOfTheWeek) {
    const char* const codes[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SAB"};
    // The 13th is the day before the date the tick test calls Monday, so codes[0], DOM, falls on
    // it and each added day moves one code on.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(core::dayCode(QDate(2026, 12, 13).addDays(i)), QLatin1String(codes[i]));
}

TEST(ScheduleTickTest, TheCancellationNamesTheDayAndTheSlot) {
    // The date is written day first with a four-digit year, the time as hours and minutes, and
    // "\r\n" separates the two sentences.
    EXPECT_EQ(core::cancelledScheduleMessage(QDateTime(QDate(2026, 12, 14), QTime(8, 0))),
              QStringLiteral("Atualizador de Sistemas do VELT em uso!\r\nO agendamento do "
                             "atualizador na data 14/12/2026 as 08:00 foi cancelado."));
}

} // namespace
