/*
 * Tests the installer's process helpers on real child processes. ExecutaEAguarda starts a program
 * from its own folder, passes its arguments one by one and may wait for it; it returns false when
 * the program cannot start, or throws ProgramTimedOut, ProgramFailed or core::Error.
 * TerminateProcesso ends the running instances of a program file. The ExecutaEAguarda fixture
 * writes a shell script into a folder whose name holds a blank, and the script records its
 * arguments and working folder in files beside itself for the tests to read back. Programs that
 * keep running write their process ids to a .pids file, so a test can check that none survives.
 */
#include "core/install/ProcessControl.h"

#include "core/support/Error.h"
#include "support/FileContents.h"
#include "support/ProcessState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::fileBytes;

namespace {

// Waits for a file that a program started without waiting writes.
bool appears(const QString& path) {
    // Polls every 20 ms for up to 30 seconds, then reports whether the file exists.
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    return QFile::exists(path);
}

// The process ids a stand-in wrote beside itself: its own and its child's.
QList<qint64> writtenIds(const QString& program) {
    // simplified collapses the blanks and drops the final newline, so splitting on a space yields
    // exactly the numbers.
    QList<qint64> ids;
    for (const QByteArray& id :
         fileBytes(program + QStringLiteral(".pids")).simplified().split(' '))
        ids.append(id.toLongLong());
    return ids;
}

class ExecutaEAguarda : public testing::Test {
protected:
    // The program folder's name contains a space, so a start that split the path on blanks would
    // fail.
    void SetUp() override {
        // Records its working folder and its arguments, each ended by a NUL.
        QDir().mkpath(m_folder.filePath(QStringLiteral("pasta do programa")));
        QFile script(program());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "printf '%s\\0' \"$@\" > \"$0.argumentos\"\n"
                     "pwd > \"$0.pasta\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    QString program() const {
        return m_folder.filePath(QStringLiteral("pasta do programa/acelerador"));
    }

    QTemporaryDir m_folder;
};

TEST_F(ExecutaEAguarda, HandsEachArgumentOverUntouchedInTheProgramsFolder) {
    // The accelerator's seven values; the password holds quotes and blanks.
    const QStringList arguments = {QStringLiteral("http://servidor/versao.zip"),
                                   QStringLiteral("/pasta com espaço/"),
                                   QStringLiteral("versao.zip"),
                                   QString(),
                                   QStringLiteral("se\"nha 'com' $HOME ; aspas"),
                                   QStringLiteral("proxy"),
                                   QStringLiteral("8080")};
    // Awaited, so both files are written before the call returns.
    ASSERT_TRUE(core::ExecutaEAguarda(program(), arguments, true, true));
    const QByteArray recorded = fileBytes(program() + QStringLiteral(".argumentos"));
    // Splitting on NUL leaves an empty piece after the last terminator, removed next; the empty
    // fourth argument stays as its own piece.
    QStringList received = QString::fromUtf8(recorded).split(QLatin1Char('\0'));
    received.removeLast();
    EXPECT_EQ(received, arguments);
    // pwd prints the folder as bytes, so it is compared with the encoded path.
    EXPECT_EQ(fileBytes(program() + QStringLiteral(".pasta")).trimmed(),
              QFile::encodeName(m_folder.filePath(QStringLiteral("pasta do programa"))));
}

TEST_F(ExecutaEAguarda, ReturnsAtOnceWhenNotWaiting) {
    // Not awaited, so the test waits for the output file instead.
    ASSERT_TRUE(core::ExecutaEAguarda(program(), {}, false, false));
    EXPECT_TRUE(appears(program() + QStringLiteral(".pasta")));
}

TEST_F(ExecutaEAguarda, SaysWhenTheProgramCannotBeStarted) {
    const QString notExecutable = m_folder.filePath(QStringLiteral("texto.exe"));
    QFile(notExecutable).open(QIODevice::WriteOnly);
    // A missing file and a file that is not executable both give false rather than an exception.
    EXPECT_FALSE(
        core::ExecutaEAguarda(m_folder.filePath(QStringLiteral("falta.exe")), {}, false, true));
    EXPECT_FALSE(core::ExecutaEAguarda(notExecutable, {}, false, false));
}

// A program that does not end within its limit is ended with the child it
// started, whether or not they heed the request to end.
TEST_F(ExecutaEAguarda, AProgramPastItsLimitEndsWithWhatItStarted) {
    // Two programs that outlive a one-second limit: the prepared endless program, and a script
    // that starts sleep in the background, writes its own id and the child's, then waits for the
    // child.
    const QString endless = m_folder.filePath(QStringLiteral("pasta do programa/instalador"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELT_ENDLESS_PROGRAM), endless));
    const QString heeding = m_folder.filePath(QStringLiteral("pasta do programa/atento"));
    testing_support::writeFileBytes(heeding, "#!/bin/sh\nsleep 300 &\necho $$ $! >\"$0.pids\"\n"
                                             "wait\n");
    QFile::setPermissions(heeding, QFile::permissions(heeding) | QFileDevice::ExeOwner);
    for (const QString& program : {endless, heeding}) {
        SCOPED_TRACE(program.toStdString());
        try {
            // The last argument's first field is the Windows runner and its third the time limit,
            // here one second.
            core::ExecutaEAguarda(program, {}, true, true, {{}, {}, std::chrono::seconds(1)});
            ADD_FAILURE() << "ended by itself";
        } catch (const core::ProgramTimedOut& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("O programa %1 não terminou em 1 segundo e foi encerrado.")
                          .arg(program));
        }
        const QList<qint64> ids = writtenIds(program);
        // Each program must have written its own id and its child's, and neither may still be
        // running.
        ASSERT_EQ(ids.size(), 2);
        for (const qint64 id : ids)
            EXPECT_FALSE(testing_support::stillRuns(id)) << id;
    }
}

// A limit changes nothing for a program that ends by itself, at once.
TEST_F(ExecutaEAguarda, AProgramThatEndsAtOnceIsNotTouchedByItsLimit) {
    for (const bool hidden : {true, false}) {
        // The output file is removed first, so each pass proves its own run.
        QFile::remove(program() + QStringLiteral(".pasta"));
        EXPECT_TRUE(core::ExecutaEAguarda(program(), {QStringLiteral("/SILENT")}, hidden, true,
                                          {{}, {}, std::chrono::seconds(60)}));
        EXPECT_TRUE(QFile::exists(program() + QStringLiteral(".pasta")));
    }
}

// An awaited program that fails says how: its exit status, or that a signal
// ended it. A program not awaited is not watched.
TEST_F(ExecutaEAguarda, AnAwaitedProgramThatFailsSaysHow) {
    const QString failing = m_folder.filePath(QStringLiteral("pasta do programa/instalador"));
    struct Case {
        QByteArray script;
        QString said;
    };
    // One script exits with a non-zero status, the other kills itself with signal 9.
    const std::vector<Case> cases{
        {"#!/bin/sh\nexit 3\n", QStringLiteral("terminou com o código de saída 3.")},
        {"#!/bin/sh\nkill -9 $$\n", QStringLiteral("terminou de forma anormal.")},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.said.toStdString());
        testing_support::writeFileBytes(failing, example.script);
        QFile::setPermissions(failing, QFile::permissions(failing) | QFileDevice::ExeOwner);
        try {
            core::ExecutaEAguarda(failing, {}, true, true);
            ADD_FAILURE() << "reported as a success";
        } catch (const core::ProgramFailed& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("O programa %1 ").arg(failing) + example.said);
        }
        // Without waiting, the same failing program counts as started.
        EXPECT_TRUE(core::ExecutaEAguarda(failing, {}, true, false));
    }
}

// A Windows program needs the runner of atualizador.ini: the message tells a
// runner that is not configured from one that is not there.
TEST_F(ExecutaEAguarda, AWindowsProgramWithoutItsRunnerSaysWhichIsMissing) {
    const QString windowsProgram = m_folder.filePath(QStringLiteral("instalador.exe"));
    QFile file(windowsProgram);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file begins with MZ, as Windows executables do; the string stops at its NUL, so three
    // bytes are written.
    file.write("MZ\x90\0");
    file.close();
    const struct {
        QString runner;
        const char* message;
    } cases[] = {
        {QString(), "não há executor de programas do Windows configurado"},
        {QStringLiteral("/caminho/inexistente/wine"),
         "o executor de programas do Windows configurado, /caminho/inexistente/wine, não foi "
         "encontrado"},
    };
    for (const auto& example : cases) {
        try {
            // The runner goes in the first field. Each case must throw, and its message is matched
            // as a substring.
            core::ExecutaEAguarda(windowsProgram, {}, false, true, {example.runner, {}, {}});
            ADD_FAILURE() << "started without a runner";
        } catch (const core::Error& error) {
            EXPECT_NE(error.message().indexOf(QString::fromUtf8(example.message)), -1)
                << error.message().toStdString();
        }
    }
}

// With the superuser's rights, a program that another user may change is
// never started.
TEST_F(ExecutaEAguarda, TheSuperuserStartsNothingOthersMayChange) {
    // Skipped unless run as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule applies to the superuser";
    ::chmod(QFile::encodeName(program()).constData(), 0777);
    try {
        core::ExecutaEAguarda(program(), {}, true, true);
        ADD_FAILURE() << "started";
    } catch (const core::Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("não foi executado")))
            << error.message().toStdString();
    }
    // The missing .pasta file shows that the script never ran.
    EXPECT_FALSE(QFile::exists(program() + QStringLiteral(".pasta")));
}

TEST(TerminateProcesso, EndsTheInstancesOfOneProgramFileByPathOrByName) {
    // A name of this run alone, so that no other program is touched.
    const QString name = QStringLiteral("velt_dorme_%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir folder;
    QProcess first;
    QProcess second;
    const QString firstPath = folder.filePath(QStringLiteral("um/") + name);
    const QString secondPath = folder.filePath(QStringLiteral("dois/") + name);
    // Two copies of sleep under the same file name in different folders.
    for (const QString& path : {firstPath, secondPath}) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
    }
    first.start(firstPath, {QStringLiteral("120")});
    second.start(secondPath, {QStringLiteral("120")});
    ASSERT_TRUE(first.waitForStarted() && second.waitForStarted());

    // Ending by full path stops only the first copy.
    EXPECT_TRUE(core::TerminateProcesso(firstPath));
    EXPECT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(second.state(), QProcess::Running);

    // An upper-case name still finds the second copy, so matching by name ignores letter case.
    // Once both copies are gone, nothing matches and the call returns false.
    EXPECT_TRUE(core::TerminateProcesso(name.toUpper()));
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_FALSE(core::TerminateProcesso(name));
}

} // namespace
