// The update's transfers as an attacker meets them: a download server that
// lies about a module's size by every route, parts left by earlier runs and
// the bytes counted for them, the accelerator's proxy password, and a run
// killed while its accelerator fetches.

#include "UpdaterFixture.h"
#include "core/transfer/PartNote.h"
#include "core/transfer/ResumablePart.h"
#include "core/transfer/ResumableParts.h"
#include "platform/Processes.h"
#include "support/CliRunner.h"
#include "support/ProcessState.h"
#include "transfer/TransferServers.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <optional>

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing_support::fileBytes;
using testing_support::writeFileBytes;
using transfer_testing::LyingDownloadServer;
using updater_testing::UpdaterTest;
using namespace testing_support::demo_modules;

const QByteArray kAccelerator = R"(, {"arquivo": "download_pluguin.exe",
    "descricao": "Acelerador", "acelerador": true})";
// Large enough that a part of it holds far more than the overlap.
const QByteArray kGrande = R"(, {"arquivo": "grande.exe", "descricao": "Módulo grande",
    "versao": "8.1.0.2", "tamanho": 400000, "instalado": "antigo"})";

// The folder of the demonstration server's tree, which lying servers serve.
QString treeOf(const testing_support::DemoDownloadServer& server) {
    return QDir(server.publishedFolder() + QStringLiteral("../../..")).canonicalPath();
}

// Last-Modified as the demonstration server gives it for a file.
QString lastModified(const QString& path) {
    return QLocale::c().toString(QFileInfo(path).lastModified().toUTC(),
                                 QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

// The repository's engine reads its folders once for the whole process: one
// set of private folders serves every suite here.
class PrivateFoldersOfTheProcess : public testing::Environment {
public:
    void SetUp() override { m_folders = std::make_unique<testing_support::PrivateUserFolders>(); }
    void TearDown() override { m_folders.reset(); }

private:
    std::unique_ptr<testing_support::PrivateUserFolders> m_folders;
};
testing::Environment* const privateFolders =
    testing::AddGlobalTestEnvironment(new PrivateFoldersOfTheProcess);

class UpdaterTransferTest : public UpdaterTest {
protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
};

// A module of a server that lies about its size, by one route.
struct Lie {
    const char* what;
    core::FetchRoute route;
    const char* mode;
    const char* says;
};
void PrintTo(const Lie& lie, std::ostream* out) {
    *out << lie.what;
}

class ALyingServer : public UpdaterTransferTest, public testing::WithParamInterface<Lie> {};

// It announces 20 GiB, or sends bytes without a length until the client
// hangs up: no route writes past the module's limit (ten times its size in
// the catalogue plus 64 MB), the module keeps its installed file, nothing of
// the transfer stays, and the run says why and is no success.
TEST_P(ALyingServer, NeitherFillsTheDiskNorInstallsTheModule) {
    const Lie& lie = GetParam();
    start(kContabil + kAccelerator, QStringLiteral(VELT_ACCELERATOR));
    installLibraries();
    const QByteArray contabil = fileBytes(exe("contabil.exe"));
    // The catalogue and the updater's own files are served as they are.
    const bool byFtp = lie.route == core::FetchRoute::Ftp;
    const LyingDownloadServer http(LyingDownloadServer::Protocol::Http, treeOf(*server),
                                   QStringLiteral("contabil.zip"),
                                   QLatin1String(byFtp ? "nenhum" : lie.mode));
    config.primaryServer.httpBaseUrl = http.httpBaseUrl();
    std::optional<LyingDownloadServer> ftp;
    if (byFtp) {
        ftp.emplace(LyingDownloadServer::Protocol::Ftp, treeOf(*server),
                    QStringLiteral("contabil.zip"), QLatin1String(lie.mode));
        config.primaryServer.ftpHost = ftp->ftpHost();
        config.primaryFtpAccount = {QLatin1String(LyingDownloadServer::kUser),
                                    QLatin1String(LyingDownloadServer::kPassword)};
    }
    options.ftp = byFtp;
    options.passive = true;
    options.accelerator = lie.route == core::FetchRoute::Accelerator;
    updater->setOptions(options);

    updater->VerificaAtualizacao(true);

    const std::string history = frontEnd->history.join('\n').toStdString();
    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(history, HasSubstr(lie.says));
    EXPECT_THAT(frontEnd->history, Contains(QStringLiteral("Fim da Atualização!")));
    EXPECT_EQ(fileBytes(exe("contabil.exe")), contabil);
    EXPECT_FALSE(QFileInfo::exists(exe("contabil.zip")));
    EXPECT_FALSE(QFileInfo::exists(exe(".parciais")));
    // contabil.exe is published with 5000 bytes.
    EXPECT_LE(updater->moduleBytes().internet, 10 * 5000 + (qint64(64) << 20));
}

const char* const kAnnounced = "O servidor anuncia o arquivo contabil.zip com 21474836480 bytes";
const char* const kPassed = "O arquivo contabil.zip passou dos ";

INSTANTIATE_TEST_SUITE_P(
    EveryRoute, ALyingServer,
    testing::Values(Lie{"http_anuncia", core::FetchRoute::Http, "anuncia", kAnnounced},
                    Lie{"http_sem_tamanho", core::FetchRoute::Http, "sem-tamanho", kPassed},
                    Lie{"ftp_anuncia", core::FetchRoute::Ftp, "anuncia", kAnnounced},
                    Lie{"ftp_sem_tamanho", core::FetchRoute::Ftp, "sem-tamanho", kPassed},
                    Lie{"acelerador_anuncia", core::FetchRoute::Accelerator, "anuncia", kAnnounced},
                    Lie{"acelerador_sem_tamanho", core::FetchRoute::Accelerator, "sem-tamanho",
                        kPassed}),
    [](const testing::TestParamInfo<Lie>& info) { return std::string(info.param.what); });

// A part an earlier run left of a module the catalogue still publishes.
struct EarlierPart {
    const char* what;
    bool accelerator;
    // Of the version the server has now, or of another.
    bool sameVersion;
};
void PrintTo(const EarlierPart& earlier, std::ostream* out) {
    *out << earlier.what;
}

class AnEarlierPart : public UpdaterTransferTest,
                      public testing::WithParamInterface<EarlierPart> {};

// The run's sweep keeps it, and the transfer goes on from it while the server
// shows the same version, from a little before its end; otherwise it fetches
// the whole file. The bytes from the internet are those that came over the
// link either way.
TEST_P(AnEarlierPart, IsKeptTakenUpAndNotCountedTwice) {
    const EarlierPart& earlier = GetParam();
    start(kGrande + (earlier.accelerator ? kAccelerator : QByteArray()),
          earlier.accelerator ? QStringLiteral(VELT_ACCELERATOR) : QString());
    installLibraries();
    options.accelerator = earlier.accelerator;
    updater->setOptions(options);
    const QString published = server->publishedFolder() + QStringLiteral("grande.zip");
    const QByteArray archive = fileBytes(published);
    const qint64 size = archive.size();
    core::PartNote note{
        core::PartNote::webSource(
            (config.primaryServer.httpBaseUrl + QStringLiteral("contabilidade/velt8zip/grande.zip"))
                .toLower()),
        size,
        earlier.sameVersion ? lastModified(published)
                            : QStringLiteral("Mon, 01 Jan 2024 00:00:00 GMT"),
        {}};
    // What the run takes over the link when it goes on from the part.
    qint64 rest = 0;
    QByteArray part;
    if (earlier.accelerator) {
        // Split as the accelerator splits it: shares of at least 256 kB.
        const qint64 shares = std::clamp<qint64>((size + 262143) / 262144, 1, 4);
        part = QByteArray(size, '\0');
        for (qint64 i = 0; i < shares; ++i) {
            const qint64 first = i * (size / shares);
            const qint64 last = i == shares - 1 ? size - 1 : (i + 1) * (size / shares) - 1;
            const qint64 written = (last - first + 1) / 2;
            note.ranges << core::PartNote::Range{first, last, written};
            part.replace(first, written, archive.mid(first, written));
            rest += last - first + 1 - written + qMin(written, core::ResumablePart::kOverlap);
        }
    } else {
        part = archive.left(size / 2);
        rest = size - size / 2 + core::ResumablePart::kOverlap;
    }
    writeFileBytes(exe(".parciais/grande.zip"), part);
    writeFileBytes(exe(".parciais/grande.zip.nota"), note.text());
    QFile::setPermissions(exe(".parciais"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    updater->VerificaAtualizacao(true);

    const std::string history = frontEnd->history.join('\n').toStdString();
    EXPECT_TRUE(updater->lastWorkSucceeded()) << history;
    EXPECT_EQ(versionOf(QStringLiteral("grande.exe")), QStringLiteral("8.1.0.2"));
    EXPECT_THAT(history, Not(HasSubstr("Removidos os downloads incompletos")));
    EXPECT_EQ(updater->moduleBytes().internet, earlier.sameVersion ? rest : size);
    EXPECT_FALSE(QFileInfo::exists(exe(".parciais")));
}

INSTANTIATE_TEST_SUITE_P(ByHttpAndTheAccelerator, AnEarlierPart,
                         testing::Values(EarlierPart{"http_mesma_versao", false, true},
                                         EarlierPart{"http_outra_versao", false, false},
                                         EarlierPart{"acelerador_mesma_versao", true, true},
                                         EarlierPart{"acelerador_outra_versao", true, false}),
                         [](const testing::TestParamInfo<EarlierPart>& info) {
                             return std::string(info.param.what);
                         });

// Our accelerator gets the proxy password in its environment, which other
// users cannot read: its command line, which every user sees in the process
// list, has the password blank.
TEST_F(UpdaterTransferTest, TheProxyPasswordReachesTheAcceleratorOutsideItsCommandLine) {
    start(kTesouraria);
    installLibraries();
    const transfer_testing::ProxyTestServer proxy;
    // The accelerator, behind a script that notes the values it was given.
    const QString values = root.filePath(QStringLiteral("valores"));
    writeFileBytes(exe("download_pluguin"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                QFile::encodeName(values) + "'\nexec '" +
                                                VELT_ACCELERATOR + "' \"$@\"\n");
    QFile::setPermissions(exe("download_pluguin"),
                          QFile::permissions(exe("download_pluguin")) | QFileDevice::ExeOwner);
    options.accelerator = true;
    options.proxy = {QStringLiteral("127.0.0.1"), QString::number(proxy.port()),
                     QLatin1String(transfer_testing::ProxyTestServer::kUser),
                     QLatin1String(transfer_testing::ProxyTestServer::kPassword)};
    updater->setOptions(options);

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_TRUE(proxy.log().contains("versao.zip")) << proxy.log().constData();
    const QList<QByteArray> given = fileBytes(values).split('\n');
    ASSERT_EQ(given.size(), 8) << fileBytes(values).constData();
    EXPECT_EQ(given.at(3), QByteArray(transfer_testing::ProxyTestServer::kUser));
    EXPECT_EQ(given.at(4), QByteArray());
    EXPECT_FALSE(fileBytes(values).contains(transfer_testing::ProxyTestServer::kPassword));
}

// The updater killed (kill -9) while its accelerator fetches a module: the
// accelerator ends with it, leaving its part and no archive beside the
// executables, and the next run goes on from that part.
TEST_F(UpdaterTransferTest, KillingTheRunEndsItsAcceleratorAndTheNextRunGoesOn) {
    start(kGrande + kAccelerator, QStringLiteral(VELT_ACCELERATOR));
    installLibraries();
    const QByteArray grande = fileBytes(exe("grande.exe"));
    const LyingDownloadServer slow(LyingDownloadServer::Protocol::Http, treeOf(*server),
                                   QStringLiteral("grande.zip"), QStringLiteral("lento"));
    // The installation's settings name the slow server and tick the
    // accelerator, for the command-line tool.
    const auto change = [this](const char* file, const char* pattern, const QString& value) {
        QString text = QString::fromLatin1(fileBytes(exe(QLatin1String(file))));
        text.replace(QRegularExpression(QLatin1String(pattern)), value);
        writeFileBytes(exe(QLatin1String(file)), text.toLatin1());
    };
    change("atualizador.ini", "PrimarioHTTP=[^\r\n]*",
           QStringLiteral("PrimarioHTTP=") + slow.httpBaseUrl());
    change("downloadftp.ini", "ACELERADOR=0", QStringLiteral("ACELERADOR=1"));
    QProcess run;
    run.start(qEnvironmentVariable("ATUALIZADOR_BIN"),
              {QStringLiteral("verificar"), QStringLiteral("--automatico"),
               QStringLiteral("--pasta-programa"), programFolder});
    ASSERT_TRUE(run.waitForStarted());
    // Killed once half the archive arrived: each range then holds more than
    // the overlap it is taken up with.
    const qint64 size = QFileInfo(server->publishedFolder() + QStringLiteral("grande.zip")).size();
    const QDeadlineTimer deadline(120000);
    while (core::resumableBytesHeld(exe("grande.zip")) < size / 2 && !deadline.hasExpired() &&
           run.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_GE(core::resumableBytesHeld(exe("grande.zip")), size / 2)
        << run.readAllStandardOutput().constData() << run.readAllStandardError().constData();
    QList<qint64> accelerators;
    for (const platform::RunningProcess& process : platform::runningProcesses()) {
        if (process.programFile == QFileInfo(exe("download_pluguin")).canonicalFilePath())
            accelerators << process.id;
    }
    ASSERT_EQ(accelerators.size(), 1);
    run.kill();
    run.waitForFinished();

    EXPECT_FALSE(testing_support::stillRuns(accelerators.first()));
    EXPECT_FALSE(QFileInfo::exists(exe("grande.zip")));
    const qint64 held = core::resumableBytesHeld(exe("grande.zip"));
    EXPECT_GT(held, 0);

    makeUpdater();
    updater->recoverInterruptedRun();
    updater->VerificaAtualizacao(true);
    EXPECT_TRUE(updater->lastWorkSucceeded()) << frontEnd->history.join('\n').toStdString();
    EXPECT_NE(fileBytes(exe("grande.exe")), grande);
    EXPECT_EQ(versionOf(QStringLiteral("grande.exe")), QStringLiteral("8.1.0.2"));
    EXPECT_LT(updater->moduleBytes().internet, size);
}

} // namespace
