// The service program serving a slot, as the superuser, with the account
// nobody standing for an ordinary user: whom each run is made as, and what
// it refuses to run or to write.

#include "core/schedule/NetworkCredentials.h"
#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"
#include "core/settings/UpdaterConfig.h"
#include "platform/Environment.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

constexpr uid_t kNobody = 65534;

void giveTo(const QString& path, uid_t owner) {
    ::lchown(QFile::encodeName(path).constData(), owner, owner);
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        ::lchown(QFile::encodeName(entries.next()).constData(), owner, owner);
}

// A program folder with the service program and a stand-in for the update
// that notes who ran it; the schedule names Monday 08:00, and the service's
// clock starts a few seconds before.
class ServiceRunsTest : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0 || !::getpwuid(kNobody))
            GTEST_SKIP() << "needs the superuser and the account nobody";
        // Others may pass through the test's folder to the program folder.
        ::chmod(QFile::encodeName(root.path()).constData(), 0755);
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(SERVICE_PROGRAM), folder + "DOWNLOAD_VELT8_SV");
        writeFileBytes(folder + "VELT.INI",
                       "[VELT]\r\nSO_Servidor=LINUX\r\n[COFIG]\r\nDownload_Semana=SEG;\r\n"
                       "Download_Hora=08:00;\r\n");
        writeFileBytes(folder + "atualizador",
                       "#!/bin/sh\necho \"$(id -u) $HOME\" > \"$(dirname \"$0\")/quem\"\n"
                       "echo Fim da Atualização!\n");
        ::chmod(QFile::encodeName(folder + "atualizador").constData(), 0755);
    }

    void TearDown() override {
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished();
        }
    }

    // Starts the service, waits for the slot's log and stops it.
    QString serveTheSlot() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELT_RELOGIO"), QStringLiteral("2026-12-14T07:59:58"));
        environment.remove(QStringLiteral("HOME"));
        if (!searchFirst.isEmpty())
            environment.insert(QStringLiteral("PATH"),
                               searchFirst + QLatin1Char(':') +
                                   environment.value(QStringLiteral("PATH")));
        service.setProcessEnvironment(environment);
        service.start(folder + "DOWNLOAD_VELT8_SV", {QStringLiteral("/EXECUTAR")});
        EXPECT_TRUE(service.waitForStarted());
        // The run's end: its log, or the journal's line that says why there
        // is none.
        const QString log = folder + "DownloadLog/LOG_20261214_0800.TXT";
        const auto ended = [&log, this] {
            const QFileInfo written(log);
            return (written.isFile() && !written.isSymLink()) ||
                   journal.contains(QStringLiteral("não foi"), Qt::CaseInsensitive);
        };
        const QDeadlineTimer deadline(30000);
        journal.clear();
        while (!ended() && !deadline.hasExpired()) {
            service.waitForReadyRead(50);
            journal += QString::fromUtf8(service.readAllStandardOutput());
        }
        QThread::msleep(200);
        service.kill();
        service.waitForFinished();
        journal += QString::fromUtf8(service.readAllStandardOutput());
        return QString::fromLatin1(fileBytes(log));
    }

    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("programa/"));
    // A folder the service looks in first for the update program.
    QString searchFirst;
    QProcess service;
    QString journal;
};

// A program folder that belongs to a user is served as that user, with his
// home, and the log is his.
TEST_F(ServiceRunsTest, AUsersProgramFolderRunsAsThatUser) {
    giveTo(folder, kNobody);
    const QString log = serveTheSlot();
    EXPECT_TRUE(log.contains(QStringLiteral("Fim da Atualiza"))) << journal.toStdString();
    EXPECT_EQ(fileBytes(folder + "quem"),
              QByteArray::number(kNobody) + ' ' + ::getpwuid(kNobody)->pw_dir + '\n');
    struct stat info {};
    ::stat(QFile::encodeName(folder + "DownloadLog/LOG_20261214_0800.TXT").constData(), &info);
    EXPECT_EQ(info.st_uid, kNobody);
}

// What the user plants in his folder reaches only what he could reach
// himself: a link where the log goes leaves the superuser's file alone.
TEST_F(ServiceRunsTest, ALinkWhereTheLogGoesWritesNothingOfTheSuperusers) {
    const QString target = root.filePath(QStringLiteral("do_superusuario"));
    writeFileBytes(target, "intacto");
    QDir().mkpath(folder + "DownloadLog");
    QFile::link(target, folder + "DownloadLog/LOG_20261214_0800.TXT");
    giveTo(folder, kNobody);
    serveTheSlot();
    EXPECT_EQ(fileBytes(target), "intacto");
    EXPECT_TRUE(QFileInfo(folder + "quem").isFile()) << journal.toStdString();
}

// Refused runs: nothing runs, and the reason is told.
TEST_F(ServiceRunsTest, WhatAnotherUserMayChangeIsNeverRunAsTheSuperuser) {
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* reason;
    } cases[] = {
        {"a program of another user",
         [this] { ::chown(QFile::encodeName(folder + "atualizador").constData(), kNobody, 0); },
         "pertence ao usuário nobody"},
        {"a program others may write",
         [this] { ::chmod(QFile::encodeName(folder + "atualizador").constData(), 0777); },
         "pode ser alterado por outros usuários"},
        {"a program folder others may write",
         [this] { ::chmod(QFile::encodeName(folder).constData(), 0777); },
         "pode ser alterado por outros usuários"},
        {"a network user the system does not know",
         [this] {
             testing_support::TestEnvironment base;
             platform::OverriddenEnvironment environment(base);
             environment.setProgramFolder(folder);
             const core::InstallationPaths paths(environment);
             core::NetworkCredentials(paths, core::UpdaterConfig::defaults().cipherKey)
                 .save({QStringLiteral("EMPRESA\\ninguem_velt_x"), QString()});
         },
         "A conta EMPRESA\\ninguem_velt_x não existe neste sistema."},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        SetUp();
        refused.plant();
        const QString log = serveTheSlot() + journal;
        EXPECT_TRUE(log.contains(QString::fromUtf8(refused.reason))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("não foi iniciada")));
        EXPECT_FALSE(QFile::exists(folder + "quem"));
        QDir(folder).removeRecursively();
    }
}

// A program folder its group may write is refused, and the superuser writes
// nothing there, not even through the link a member put where the log
// folder goes: the refusal reaches the service's journal alone.
TEST_F(ServiceRunsTest, ARefusedFolderGetsNothingOfTheSuperusers) {
    const QString kept = root.filePath(QStringLiteral("do_superusuario"));
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link where the log folder goes" : "nothing planted");
        SetUp();
        QDir().mkpath(kept);
        ::chmod(QFile::encodeName(kept).constData(), 0700);
        ::chown(QFile::encodeName(folder).constData(), 0, kNobody);
        ::chmod(QFile::encodeName(folder).constData(), 0775);
        if (linked) {
            QFile::link(kept, folder + "DownloadLog");
            ::lchown(QFile::encodeName(folder + "DownloadLog").constData(), kNobody, kNobody);
        }
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                          QDir::Hidden | QDir::NoDotAndDotDot);
        serveTheSlot();
        EXPECT_TRUE(journal.contains(QStringLiteral("não foi iniciada"))) << journal.toStdString();
        EXPECT_TRUE(journal.contains(QStringLiteral("O registro das mensagens não foi gravado")));
        EXPECT_TRUE(QDir(kept).isEmpty());
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                         QDir::NoDotAndDotDot),
                  before);
        QDir(folder).removeRecursively();
        QDir(kept).removeRecursively();
    }
}

// A network user names the account a run is made as: only that account or
// the superuser may have written its name, or whoever owns the files runs
// as anyone, with the client library he names. The update program is the
// superuser's, found on the path.
TEST_F(ServiceRunsTest, AStoredNetworkUserIsNoAccountToBorrow) {
    const passwd* other = ::getpwnam("daemon");
    if (!other)
        GTEST_SKIP() << "needs a second ordinary account (daemon)";
    const QString otherName = QString::fromLocal8Bit(other->pw_name);
    searchFirst = root.filePath(QStringLiteral("bin"));
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"a program folder of nobody's",
         [this] {
             giveTo(folder, kNobody);
         }},
        {"a VELT.INI of nobody's in the superuser's folder",
         [this] {
             giveTo(folder + "VELT.INI", kNobody);
         }},
    };
    for (const auto& borrowed : cases) {
        SCOPED_TRACE(borrowed.name);
        SetUp();
        QDir().mkpath(searchFirst);
        QFile::remove(searchFirst + "/atualizador");
        QFile::rename(folder + "atualizador", searchFirst + "/atualizador");
        {
            testing_support::TestEnvironment base;
            platform::OverriddenEnvironment environment(base);
            environment.setProgramFolder(folder);
            const core::InstallationPaths paths(environment);
            core::NetworkCredentials(paths, core::UpdaterConfig::defaults().cipherKey)
                .save({otherName, QString()});
        }
        borrowed.plant();
        const QString log = serveTheSlot() + journal;
        EXPECT_TRUE(log.contains(QStringLiteral("não foi iniciada"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("indica a conta %1, mas ").arg(otherName)));
        EXPECT_TRUE(log.contains(QStringLiteral("pertence ao usuário nobody")));
        EXPECT_FALSE(log.contains(QStringLiteral("Fim da Atualiza")));
        QDir(folder).removeRecursively();
    }
}

} // namespace
