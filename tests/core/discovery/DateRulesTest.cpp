/*
 * Checks the date helpers used around the module list: the period string Periodo builds between
 * two instants and its sign test, which texts pass as day/month/year dates, how list texts are
 * read back into instants, and the local-time text given for a file's last write. at() builds
 * every instant in UTC, so the results do not depend on the machine's time zone.
 */
#include "core/discovery/DateRules.h"

#include "core/discovery/VersionProbing.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

TEST(Periodo, WritesDaysHoursMinutesAndSecondsOneAfterAnother) {
    struct Case {
        QDateTime venc;
        QDateTime atual;
        const char* expected;
    };
    // Periodo writes the whole days, hours, minutes and seconds of atual minus venc one after
    // another, with no padding. For example, 2 days 3 h 4 min 5 s gives 2345, and an atual one
    // second earlier gives a lone 0.
    const Case cases[] = {
        {at(2024, 1, 1, 10), at(2024, 1, 1, 10), "0000"},
        {at(2024, 1, 1, 10, 0, 1), at(2024, 1, 1, 10), "0"},
        {at(2024, 1, 1), at(2024, 1, 3, 3, 4, 5), "2345"},
        {at(2024, 1, 1, 23, 59), at(2024, 1, 2, 0, 0), "0010"},
        // 23 hours 59 minutes 59 seconds: no rounding up into a day.
        {at(2024, 1, 1), at(2024, 1, 1, 23, 59, 59), "0235959"},
        // 2,913,905 days: the digits are far beyond a 32-bit number.
        {at(1900, 1, 1), at(9878, 1, 1, 1, 1, 1), "2913905111"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::Periodo(c.venc, c.atual), QString::fromLatin1(c.expected));
}

TEST(Periodo, IsPositiveExactlyWhenTheSecondInstantIsLater) {
    // The sign test is false for a zero span (0000) and for a negative one (0), and true once
    // atual is later by even a minute.
    EXPECT_FALSE(core::isPositivePeriod(core::Periodo(at(2024, 5, 1), at(2024, 5, 1))));
    EXPECT_FALSE(core::isPositivePeriod(core::Periodo(at(2024, 5, 2), at(2024, 5, 1))));
    EXPECT_TRUE(core::isPositivePeriod(core::Periodo(at(2024, 5, 1), at(2024, 5, 1, 0, 1))));
    EXPECT_TRUE(core::isPositivePeriod(core::Periodo(at(1900, 1, 1), at(2024, 5, 1))));
}

TEST(DataValida, AcceptsDayMonthYearDates) {
    // Day and month may have one digit, and blanks around the text are ignored. The year takes two
    // or four digits but not three, and a time after the date is refused.
    const std::pair<const char*, bool> cases[] = {
        {"31/12/2024", true},       {"1/2/2024", true},    {" 05/03/2024 ", true},
        {"29/02/2024", true},       {"29/02/2023", false}, {"31/04/2024", false},
        {"12/31/2024", false},      {"2024-12-31", false}, {"", false},
        {"01/01/24", true},         {"01/01/202", false},  {"aa/bb/cccc", false},
        {"01/01/2024 10:00", false}};
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(core::DataValida(QString::fromLatin1(text)), valid) << text;
}

TEST(DateTimeText, ReadsBackTheTextsOfTheModuleList) {
    // A date without a time reads as midnight, and kMissingDateText reads as 01/01/1900. An
    // impossible hour or day gives no value.
    EXPECT_EQ(core::readDateTimeText(QStringLiteral("05/03/2024 14:07")), at(2024, 3, 5, 14, 7));
    EXPECT_EQ(core::readDateTimeText(QStringLiteral("05/03/2024")), at(2024, 3, 5));
    EXPECT_EQ(core::readDateTimeText(core::kMissingDateText), at(1900, 1, 1));
    // Midnight of a day when daylight saving began at midnight in Brazil.
    EXPECT_EQ(core::readDateTimeText(QStringLiteral("15/10/2017 00:30")), at(2017, 10, 15, 0, 30));
    EXPECT_FALSE(core::readDateTimeText(QStringLiteral("05/03/2024 25:00")));
    EXPECT_FALSE(core::readDateTimeText(QStringLiteral("30/02/2024 10:00")));
    EXPECT_FALSE(core::readDateTimeText(QString()));
}

TEST(DataArquivo, WritesTheLastWriteTimeInLocalTime) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("modulo.exe"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush();
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59)),
                                 QFileDevice::FileModificationTime));
    file.close();

    // DataArquivo trims the path and writes the modification time to the minute, so 14:07:59 shows
    // as 14:07. A missing file or a directory gives an empty string.
    EXPECT_EQ(core::DataArquivo(path), u"05/03/2024 14:07");
    EXPECT_EQ(core::DataArquivo(QStringLiteral("  ") + path + QStringLiteral(" ")),
              u"05/03/2024 14:07");
    EXPECT_EQ(core::DataArquivo(folder.filePath(QStringLiteral("outro.exe"))), QString());
    EXPECT_EQ(core::DataArquivo(folder.path()), QString());
}

} // namespace
