/*
 * Checks how a message history becomes a log file: a name built from date, hour and minute,
 * single-byte text with CRLF line ends under a DownloadLog folder, no file at all for a blank
 * history, and the base folder used when DownloadLog cannot be made.
 */
#include "core/settings/MessageHistory.h"

#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testing_support::fileBytes;

namespace {

// Seconds are dropped, so 14:30:59 gives 1430 and every write within one minute targets the same
// name.
TEST(MessageHistoryTest, LogFileNameUsesDateAndMinute) {
    EXPECT_EQ(core::MessageHistory::logFileName(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 59))),
              QStringLiteral("LOG_20240305_1430.TXT"));
}

TEST(MessageHistoryTest, LogIsWrittenInAnsiWithCrLfAndReplacesTheSameMinute) {
    testing_support::TestEnvironment env;
    const QString base = env.path(QStringLiteral("ini/"));
    QDir().mkpath(base);
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 30));

    core::MessageHistory history;
    history.add(core::MessageHistory::separator());
    history.add(QStringLiteral("Verificação iniciada\r\nsegunda linha"));
    const QString first = history.writeLog(base, now);
    EXPECT_EQ(first, base + QStringLiteral("DownloadLog/LOG_20240305_1430.TXT"));
    // The separator is 81 dashes. The CRLF inside the message is kept as given, each added entry
    // ends with CRLF, and each accented letter becomes one byte.
    EXPECT_EQ(fileBytes(first),
              QByteArray(81, '-') + "\r\nVerifica\xe7\xe3o iniciada\r\nsegunda linha\r\n");

    core::MessageHistory second;
    second.add(QStringLiteral("outra"));
    // Twenty seconds later is still minute 1430, so the second history replaces the first file
    // instead of appending to it.
    EXPECT_EQ(second.writeLog(base, now.addSecs(20)), first);
    EXPECT_EQ(fileBytes(first), QByteArray("outra\r\n"));
}

TEST(MessageHistoryTest, BlankHistoryWritesNoLog) {
    testing_support::TestEnvironment env;
    core::MessageHistory history;
    history.add(QStringLiteral("   "));
    history.add(QString());
    EXPECT_TRUE(history.isBlank());
    EXPECT_TRUE(
        history.writeLog(env.path(QString()) + QLatin1Char('/'), QDateTime::currentDateTime())
            .isEmpty());
    EXPECT_FALSE(QDir(env.path(QStringLiteral("DownloadLog"))).exists());
}

TEST(MessageHistoryTest, PastaLogFallsBackToTheBaseFolder) {
    testing_support::TestEnvironment env;
    const QString base = env.path(QStringLiteral("base/"));
    QDir().mkpath(base);
    EXPECT_EQ(core::PastaLog(base), base + QStringLiteral("DownloadLog/"));

    // A file where the folder should be: the folder cannot be made.
    const QString blocked = env.path(QStringLiteral("bloqueado/"));
    QDir().mkpath(blocked);
    // An empty file named DownloadLog stops the folder from being made, so PastaLog returns the
    // base itself.
    QFile(blocked + QStringLiteral("DownloadLog")).open(QIODevice::WriteOnly);
    EXPECT_EQ(core::PastaLog(blocked), blocked);
}

} // namespace
