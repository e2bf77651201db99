/*
 * Runs the built accelerator program as a separate process against a local test server and checks
 * what it leaves behind: the exit code, a single line of standard error, the target file's bytes
 * and the entries of the destination folder. One server is made before the first test and shared
 * by all of them, while each test gets a fresh temporary folder through the fixture. The values
 * helper builds the seven positional arguments, which tests edit by position. Longer tests start
 * the program with QProcess and poll the folder or the part's held bytes every 20 ms under a
 * 60-second deadline. They then kill, terminate or wait for the program and compare the server's
 * per-stream counts or the part note with the result.
 */
#include "RangedTestServer.h"
#include "core/discovery/VersionProbing.h"
#include "core/transfer/AcceleratorCommand.h"
#include "core/transfer/PartNote.h"
#include "core/transfer/ResumablePart.h"
#include "core/transfer/ResumableParts.h"
#include "support/FileContents.h"
#include "support/ProcessState.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

namespace {

using testing_support::fileBytes;
using testing_support::writeFileBytes;
using transfer_testing::changingFileBody;
using transfer_testing::patternBody;
using transfer_testing::ProxyTestServer;
using transfer_testing::RangedTestServer;

// Placed in the fifth value; tests check that it never appears in error text and that it is
// blanked in the process's command line.
const QString kPassword = QStringLiteral("SenhaDoUsuario77");

// The exit code stays -1 unless the process exited normally, so a crash never passes as a numbered
// failure.
struct ProgramRun {
    int exitCode = -1;
    QString errors;
};

// The seven values: URL, folder, file name, proxy user, password, server, port;
// the updater's entries ("NAME=value") added to the environment.
ProgramRun runAccelerator(const QStringList& values, const QStringList& environment = {}) {
    QProcess process;
    QProcessEnvironment given = QProcessEnvironment::systemEnvironment();
    // Each entry is split at its first '=': "A=b=c" gives the name A and the value "b=c", because
    // section(1) keeps everything after the first separator.
    for (const QString& entry : environment)
        given.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(given);
    process.start(QStringLiteral(ACCELERATOR_PROGRAM), values);
    // A run longer than two minutes is killed so that a hung program cannot stall the suite.
    if (!process.waitForFinished(120000))
        process.kill();
    // Standard error is read only after the process ends, so it holds the whole message.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

class AcceleratorProgram : public testing::Test {
protected:
    // The server lives in a static member for the whole suite; each test tells its requests apart
    // by path and query, such as a distinct chave.
    static void SetUpTestSuite() { server = std::make_unique<RangedTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    // The folder value is passed with a trailing slash.
    QString folderPath() const { return folder.path() + QLatin1Char('/'); }
    QString target() const { return folder.filePath(QStringLiteral("modulo.zip")); }
    // In order: URL, folder, file name, proxy user, password, then an empty proxy server and port,
    // so by default no proxy is used.
    QStringList values(const QString& path) const {
        return {server->url(path),
                folderPath(),
                QStringLiteral("modulo.zip"),
                QStringLiteral("usuario"),
                kPassword,
                QString(),
                QString()};
    }
    // Hidden entries are listed so that the ".parciais" folder of resumable parts shows up in the
    // comparisons.
    QStringList folderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    static inline std::unique_ptr<RangedTestServer> server;
    QTemporaryDir folder;
};

TEST_F(AcceleratorProgram, FileArrivesWithExitCodeZeroAndTheProgramHasAVersion) {
    const ProgramRun run = runAccelerator(values(QStringLiteral("/faixas?tamanho=3000000")));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, QString());
    EXPECT_TRUE(fileBytes(target()) == patternBody(3000000));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    // A version of "0" would mean the program carries no version.
    EXPECT_NE(core::VersaoArquivo(QStringLiteral(ACCELERATOR_PROGRAM)), QStringLiteral("0"));
}

TEST_F(AcceleratorProgram, FailureSaysWhyInOneLineAndKeepsTheEarlierFile) {
    struct Case {
        QStringList values;
        int exitCode;
        const char* says;
    };
    // A subfolder that is never made, given with a trailing slash like a real folder.
    const QString missing = folder.filePath(QStringLiteral("falta/"));
    // Dropping the port leaves six values, which must be refused as a usage error.
    QStringList six = values(QStringLiteral("/faixas"));
    six.removeLast();
    // Copies the default values for a 3000-byte request and changes the one at position; for
    // example, position 2 is the file name.
    const auto with = [&](int position, const QString& value) {
        QStringList changed = values(QStringLiteral("/faixas?tamanho=3000"));
        changed[position] = value;
        return changed;
    };
    // Exit 1 is for a download that failed, and exit 2 for refused arguments. The third case sets
    // the server and then appends an eighth value, so the count is wrong.
    const Case cases[] = {
        {values(QStringLiteral("/erro?codigo=404")), 1, "resposta HTTP 404"},
        {with(1, missing), 1, "a pasta de destino não existe"},
        {with(6, QStringLiteral("127.0.0.1")) << QStringLiteral("80x"), 2, "Uso:"},
        {six, 2, "Uso:"},
        {with(0, QStringLiteral("ftp://127.0.0.1/modulo.zip")), 2, "só http:// e https://"},
        {with(0, QStringLiteral("file:///etc/hostname")), 2, "só http:// e https://"},
        {with(2, QStringLiteral("../modulo.zip")), 2, "Nome de arquivo não aceito"},
        {with(2, QStringLiteral("sub/modulo.zip")), 2, "Nome de arquivo não aceito"},
        {with(2, QStringLiteral("..")), 2, "Nome de arquivo não aceito"},
        {with(2, QString()), 2, "Nome de arquivo não aceito"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.join(QLatin1Char(' ')).toStdString());
        // Each case starts over an earlier copy that the failure must leave untouched.
        writeFileBytes(target(), "copia anterior");
        const ProgramRun run = runAccelerator(c.values);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.says))) << run.errors.toStdString();
        // Exactly one newline, and it is the last character: the reason fits in one line.
        EXPECT_EQ(run.errors.count(QLatin1Char('\n')), 1);
        EXPECT_TRUE(run.errors.endsWith(QLatin1Char('\n')));
        EXPECT_FALSE(run.errors.contains(kPassword));
        EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    }
    // The 404 message must name both the URL asked for and the target path.
    const ProgramRun notFound = runAccelerator(values(QStringLiteral("/erro?codigo=404")));
    EXPECT_TRUE(notFound.errors.contains(server->url(QStringLiteral("/erro?codigo=404"))));
    EXPECT_TRUE(notFound.errors.contains(target()));
}

// Whatever the server does to the file meanwhile, what arrives is one whole
// version of it, or nothing and the reason.
TEST_F(AcceleratorProgram, AFileChangingOnTheServerArrivesWholeOrNotAtAll) {
    struct Case {
        const char* query;
        int exitCode;
        // The version that arrives, 0 for none.
        int version;
    };
    // With an etag or date validator the second version arrives. With no validator, or with only a
    // weak one and 100 changes, the first version arrives. With an etag and 100 changes the run
    // gives up.
    const Case cases[] = {
        {"validador=etag", 0, 2},
        {"validador=data", 0, 2},
        {"validador=nenhum", 0, 1},
        {"validador=so-fraco&mudancas=100", 0, 1},
        {"validador=etag&mudancas=100", 1, 0},
    };
    // A fresh chave per case keeps the server's record of the changing file separate between
    // cases.
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        writeFileBytes(target(), "copia anterior");
        const ProgramRun run = runAccelerator(
            values(QStringLiteral("/muda?tamanho=3000000&chave=programa%1&").arg(++key) +
                   QLatin1String(c.query)));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        if (c.version > 0) {
            EXPECT_EQ(run.errors, QString());
            EXPECT_TRUE(fileBytes(target()) == changingFileBody(c.version, 3000000));
        } else {
            EXPECT_TRUE(run.errors.contains(QStringLiteral("continuou mudando")))
                << run.errors.toStdString();
            EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
        }
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    }
}

// Killed (kill -9) mid-way, it leaves the earlier file and its part, whose
// note claims only bytes that were written: the next run fetches the rest
// and, of what it held, only the bytes each range's answer must repeat.
TEST_F(AcceleratorProgram, KilledRunLeavesTheEarlierFileAndTheNextRunGoesOnFromItsPart) {
    constexpr qint64 size = 1200000;
    const QString path = QStringLiteral("/faixas?tamanho=%1&taxa=100000&chave=morto").arg(size);
    writeFileBytes(target(), "copia anterior");
    QProcess killed;
    // About three seconds at this rate: time enough to be killed mid-way.
    killed.start(QStringLiteral(ACCELERATOR_PROGRAM), values(path));
    const QDeadlineTimer deadline(60000);
    // Waits until a quarter of the file (300000 bytes) is held in the part before killing.
    while (core::resumableBytesHeld(target()) < size / 4 && !deadline.hasExpired())
        QThread::msleep(20);
    killed.kill();
    killed.waitForFinished();
    const qint64 held = core::resumableBytesHeld(target());
    ASSERT_GT(held, 0);
    const std::optional<core::PartNote> note = core::PartNote::parse(
        fileBytes(folder.filePath(QStringLiteral(".parciais/modulo.zip.nota"))));
    ASSERT_TRUE(note.has_value());
    qint64 repeated = 0;
    // A range still open (first + written <= last) will have up to kOverlap of its written bytes
    // asked for again. For example, written 100 counts min(100, kOverlap), and a finished range
    // counts nothing.
    for (const core::PartNote::Range& range : note->ranges) {
        if (range.first + range.written <= range.last)
            repeated += qMin(range.written, core::ResumablePart::kOverlap);
    }
    EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral(".parciais"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("modulo.zip"), QStringLiteral("modulo.zip.nota")}));
    // The killed run's streams have all ended on the server.
    const auto sent = [] {
        return QString::fromLatin1(server->get(QStringLiteral("/enviados?chave=morto")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // The server lists one line per ended stream; the first four lines are taken as the killed
    // run's streams.
    while (sent().size() < 4 && !deadline.hasExpired())
        QThread::msleep(20);

    const ProgramRun run = runAccelerator(values(path));
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(fileBytes(target()) == patternBody(size));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    qint64 again = 0;
    // Only the second run's streams are summed, skipping the killed run's four.
    for (const QString& count : sent().mid(4))
        again += count.toLongLong();
    // For example, if 400000 bytes were held and 3000 are repeated, the second run must be sent
    // 803000 bytes.
    EXPECT_EQ(again, size - held + repeated);
}

// Asked to end, as the updater asks one past its time limit, it ends as a
// failure; what arrived waits in its part for the next run.
TEST_F(AcceleratorProgram, AskedToEndItLeavesTheEarlierFileAndItsPart) {
    writeFileBytes(target(), "copia anterior");
    QProcess asked;
    // About thirty seconds at this rate.
    asked.start(QStringLiteral(ACCELERATOR_PROGRAM),
                values(QStringLiteral("/faixas?tamanho=3000000&taxa=25000")));
    const QDeadlineTimer deadline(60000);
    while (core::resumableBytesHeld(target()) == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_GT(core::resumableBytesHeld(target()), 0) << "no part with bytes beside the target";
    // terminate sends SIGTERM; a normal exit with code 1 shows that the signal is handled, not
    // fatal.
    asked.terminate();
    ASSERT_TRUE(asked.waitForFinished(60000));

    EXPECT_EQ(asked.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(asked.exitCode(), 1);
    const QString errors = QString::fromUtf8(asked.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("O download foi interrompido")))
        << errors.toStdString();
    EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
    // The part folder stays beside the earlier file so that the next run can go on from it.
    EXPECT_EQ(folderEntries(),
              (QStringList{QStringLiteral(".parciais"), QStringLiteral("modulo.zip")}));
    EXPECT_GT(core::resumableBytesHeld(target()), 0);
}

TEST_F(AcceleratorProgram, SecondCopyLeavesTheFirstOnesTemporaryFileAlone) {
    // About two and a half seconds at this rate.
    const QStringList same = values(QStringLiteral("/faixas?tamanho=3000000&taxa=300000"));
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(ACCELERATOR_PROGRAM), same);
    const QDeadlineTimer deadline(60000);
    // The second copy starts as soon as the first copy has put anything in the folder.
    while (folderEntries().isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    second.start(QStringLiteral(ACCELERATOR_PROGRAM), same);
    // Both copies must succeed, and the folder must end with only the target.
    for (QProcess* copy : {&first, &second}) {
        ASSERT_TRUE(copy->waitForFinished(120000));
        EXPECT_EQ(copy->exitCode(), 0) << copy->readAllStandardError().constData();
    }
    EXPECT_TRUE(fileBytes(target()) == patternBody(3000000));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
}

TEST_F(AcceleratorProgram, PasswordLeavesTheProcessListAtOnce) {
    QProcess process;
    process.start(QStringLiteral(ACCELERATOR_PROGRAM),
                  values(QStringLiteral("/espera?chave=senha")));
    ASSERT_TRUE(process.waitForStarted());
    // Its first request has reached the server: the values have been read.
    const QDeadlineTimer deadline(60000);
    bool arrived = false;
    // The server reports "1" once the request has arrived, which proves the program has read its
    // arguments.
    while (!(arrived = server->get(QStringLiteral("/chegou?chave=senha")) == "1") &&
           !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(arrived);
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    // Splitting at NUL gives the program, the seven values and an empty piece after the final NUL.
    const QList<QByteArray> shown = commandLine.readAll().split('\0');
    process.kill();
    process.waitForFinished();

    ASSERT_EQ(shown.size(), 9); // the program, seven values, the last NUL
    // Index 5 is the password (index 0 is the program); it must be overwritten with spaces of the
    // same length.
    EXPECT_EQ(shown.at(5), QByteArray(kPassword.size(), ' '));
    EXPECT_EQ(shown.at(1), server->url(QStringLiteral("/espera?chave=senha")).toUtf8());
    EXPECT_EQ(shown.at(4), QByteArray("usuario"));
}

TEST_F(AcceleratorProgram, GoesThroughTheProxyWithBasicAuthentication) {
    const ProxyTestServer proxy;
    QStringList through = values(QStringLiteral("/faixas?tamanho=3000000"));
    // Positions 3 to 6 become the proxy's user, password, host and port.
    through[3] = QLatin1String(ProxyTestServer::kUser);
    through[4] = QLatin1String(ProxyTestServer::kPassword);
    through[5] = QStringLiteral("127.0.0.1");
    through[6] = QString::number(proxy.port());

    const ProgramRun run = runAccelerator(through);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(fileBytes(target()) == patternBody(3000000));
    // The proxy's log holds the URL, so the request did go through the proxy.
    EXPECT_TRUE(proxy.log().contains(through.first().toUtf8())) << proxy.log().constData();

    // A wrong password must give HTTP 401 without echoing the password back.
    through[4] = QStringLiteral("senha-errada");
    writeFileBytes(target(), "copia anterior");
    const ProgramRun refused = runAccelerator(through);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("resposta HTTP 401")))
        << refused.errors.toStdString();
    EXPECT_FALSE(refused.errors.contains(QStringLiteral("senha-errada")));
    EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
}

// The updater hands its accelerator the proxy password, the file's limit and
// a file for the count of bytes received in the environment, which other
// users cannot read: nothing secret is on the command line at any moment.
TEST_F(AcceleratorProgram, TakesWhatTheUpdaterHandsItInItsEnvironment) {
    const ProxyTestServer proxy;
    const QTemporaryDir counts;
    const QString count = counts.filePath(QStringLiteral("contagem"));
    QStringList through = values(QStringLiteral("/faixas?tamanho=3000000"));
    through[3] = QLatin1String(ProxyTestServer::kUser);
    // The command-line password is left empty; the environment supplies it.
    through[4].clear();
    through[5] = QStringLiteral("127.0.0.1");
    through[6] = QString::number(proxy.port());
    core::AcceleratorEnvironment given;
    given.password = QLatin1String(ProxyTestServer::kPassword);
    given.receivedFile = count;
    struct Case {
        const char* what;
        qint64 maxBytes;
        int exitCode;
        const char* says;
        QByteArray counted;
    };
    // A limit equal to the size succeeds and the count file gets "3000000"; one byte less fails
    // before any body arrives and the count file gets "0".
    const Case cases[] = {
        {"within its limit", 3000000, 0, "", "3000000"},
        {"past its limit", 2999999, 1, "O servidor anuncia o arquivo modulo.zip com 3000000 bytes",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFileBytes(target(), "copia anterior");
        // The count file is emptied so each case's count is its own.
        writeFileBytes(count, "");
        given.maxBytes = c.maxBytes;
        const ProgramRun run = runAccelerator(through, given.entries());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.says))) << run.errors.toStdString();
        EXPECT_EQ(fileBytes(count), c.counted);
        EXPECT_TRUE(fileBytes(target()) ==
                    (c.exitCode == 0 ? patternBody(3000000) : QByteArray("copia anterior")));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("modulo.zip")});
    }
    EXPECT_TRUE(proxy.log().contains(through.first().toUtf8())) << proxy.log().constData();
    // A password on the command line is still the one used.
    through[4] = QStringLiteral("senha-errada");
    EXPECT_EQ(runAccelerator(through, given.entries()).exitCode, 1);
}

// Started by a run that is killed (kill -9), it does not go on alone into
// the folder: it ends at once, leaving the earlier file and its part.
TEST_F(AcceleratorProgram, EndsWithTheRunThatStartedIt) {
    writeFileBytes(target(), "copia anterior");
    QStringList command = values(QStringLiteral("/faixas?tamanho=3000000&taxa=25000"));
    // Each value is quoted for the shell, so empty values stay as empty arguments.
    for (QString& value : command)
        value = QLatin1Char('\'') + value + QLatin1Char('\'');
    // A shell stands for the updater: it names itself, starts the
    // accelerator, tells its process and waits.
    QProcess run;
    // The shell exports its own process ID under kParent, starts the accelerator in the
    // background, prints its process ID and waits.
    run.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"),
               QStringLiteral("export %1=$$; '%2' %3 & echo $!; wait")
                   .arg(QLatin1String(core::AcceleratorEnvironment::kParent),
                        QStringLiteral(ACCELERATOR_PROGRAM), command.join(QLatin1Char(' ')))});
    ASSERT_TRUE(run.waitForReadyRead(10000));
    // The first line of the shell's output is the accelerator's process ID.
    const qint64 accelerator = run.readLine().trimmed().toLongLong();
    const QDeadlineTimer deadline(60000);
    while (core::resumableBytesHeld(target()) == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_GT(core::resumableBytesHeld(target()), 0) << "no part with bytes beside the target";
    // Signal 0 only tests that the process exists.
    ASSERT_EQ(::kill(static_cast<pid_t>(accelerator), 0), 0) << "the accelerator is not running";
    // Killing the shell with SIGKILL gives it no chance to stop its child, so the accelerator must
    // notice on its own.
    run.kill();
    run.waitForFinished();

    EXPECT_FALSE(testing_support::stillRuns(accelerator));
    EXPECT_EQ(fileBytes(target()), QByteArray("copia anterior"));
    EXPECT_GT(core::resumableBytesHeld(target()), 0);
    EXPECT_EQ(folderEntries(),
              (QStringList{QStringLiteral(".parciais"), QStringLiteral("modulo.zip")}));
}

} // namespace
