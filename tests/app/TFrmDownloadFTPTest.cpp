/*
 * These tests run an FTP update download through core::FileFetcher against a local FtpTestServer,
 * with a WindowTransferView that shows the TFrmDownloadFTP window. Each test then checks that
 * window's labels and visibility, the file in a temporary folder, and the message boxes that
 * MessageBoxes recorded instead of showing. One server, serving a 150000-byte pattern file, is
 * shared by the whole run. The cancel test builds its own slower server and clicks Cancel from a
 * timer while the transfer's own loop is running. Failures come back as the optional message that
 * fetchFtp returns.
 */
#include "app/TFrmDownloadFTP.h"

#include "app/MessageBoxes.h"
#include "app/WindowTransferView.h"
#include "support/FileContents.h"
#include "transfer/TransferServers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

using app::MessageBoxes;
using app::TFrmDownloadFTP;
using app::WindowTransferView;
using testing_support::fileBytes;
using transfer_testing::FtpTestServer;
using transfer_testing::patternBody;

namespace {

// A view whose beginning fails with a failure that is not ours.
class FailingView : public WindowTransferView {
public:
    // The base beginning runs before the throw because the test later dereferences
    // view.ftpWindow() to check that the window was hidden again.
    core::FtpTransferEvents ftpBegins(const core::FtpRequest& request) override {
        WindowTransferView::ftpBegins(request);
        throw std::runtime_error("falha alheia");
    }
};

} // namespace

// The FTP download window as the view of the update's FTP transfers.
class TFrmDownloadFTPTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // One server for every test; it is released in cleanupTestCase before box recording stops.
        server = std::make_unique<FtpTestServer>();
        server->putPrimaryFile(QStringLiteral("versao.zip"), patternBody(150000));
    }
    void cleanupTestCase() {
        server.reset();
        MessageBoxes::stopRecording();
    }
    void init() {
        MessageBoxes::startRecording();
        // Removing and recreating the folder gives each test an empty folder, which the cancel
        // test's exact file listing and the connection test's file-absence check both depend on.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
    }

    void fetchesTheFileAndClosesItself() {
        WindowTransferView view;
        const core::UpdaterConfig config = server->config();
        const core::FtpResult result =
            core::FileFetcher(config, view).ftp(request(server->otherHost()));

        // The window outlives the transfer inside the view, so its final labels can still be read
        // after it has closed.
        const TFrmDownloadFTP& form = *view.ftpWindow();
        QVERIFY(!form.isVisible());
        QCOMPARE(fileBytes(local()), patternBody(150000));
        QCOMPARE(label(form, "firstLine"), QStringLiteral("Fazendo o download da atualização..."));
        QCOMPARE(label(form, "secondLine"),
                 QStringLiteral("Tamanho do arquivo versao.zip 150000 byte(s)"));
        QCOMPARE(label(form, "statusPanel"), QStringLiteral("Desconectado."));
        QCOMPARE(result.outcome, core::FtpOutcome::Completed);
        QCOMPARE(result.route, core::FtpRoute::Direct);
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    // Otherwise the window would stay modal for good.
    void foreignFailureClosesTheWindowAndReachesTheCaller() {
        FailingView view;
        const core::UpdaterConfig config = server->config();
        const auto failure = core::FileFetcher(config, view).fetchFtp(request(server->otherHost()));

        QVERIFY(!view.ftpWindow()->isVisible());
        QCOMPARE(failure, std::optional<QString>(QStringLiteral("falha alheia")));
    }

    // Two MiB is 2097152 bytes from a server built with the 100 * 1024 argument, so the transfer
    // is still running when the timer cancels it; "anterior" is written first so the test can
    // prove the earlier copy comes back.
    void cancelShowsTheBoxAndBringsThePreviousCopyBack() {
        FtpTestServer slow(100 * 1024);
        slow.putPrimaryFile(QStringLiteral("versao.zip"), patternBody(2 * 1024 * 1024));
        writeContent(local(), "anterior");
        WindowTransferView view;
        QTimer poll;
        // The timer fires every 20 ms inside ftp()'s own event processing, and it clicks only once
        // the window exists, the status shows a speed and Cancel is enabled.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!view.ftpWindow())
                return;
            auto* cancel =
                view.ftpWindow()->findChild<QPushButton*>(QStringLiteral("cancelButton"));
            if (label(*view.ftpWindow(), "statusPanel")
                    .startsWith(QStringLiteral("Download Velocidade : ")) &&
                cancel->isEnabled())
                cancel->click();
        });
        poll.start(20);
        const core::UpdaterConfig config = slow.config();
        core::FileFetcher(config, view).ftp(request(slow.otherHost()));

        // Exactly one box is expected: the cancel notice, with no error box besides it.
        const QList<app::BoxRequest> boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, QStringLiteral("Concluído"));
        QCOMPARE(boxes.first().text, QStringLiteral("Download Cancelado!"));
        // Only versao.zip may remain, so no partial or temporary file may be left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("versao.zip")});
        QCOMPARE(fileBytes(local()), QByteArray("anterior"));
    }

    void connectionFailureClosesTheWindowAndReachesTheCaller() {
        WindowTransferView view;
        const core::UpdaterConfig config = server->config();
        // Loopback port 1 serves as the host of a failed connection; the returned message must
        // start with the connection-failure text.
        const auto failure =
            core::FileFetcher(config, view).fetchFtp(request(QStringLiteral("127.0.0.1:1")));

        QVERIFY(!view.ftpWindow()->isVisible());
        QVERIFY(failure.has_value());
        QVERIFY2(failure->startsWith(QStringLiteral("Não foi possível conectar ao servidor")),
                 qPrintable(*failure));
        QVERIFY(!QFile::exists(local()));
    }

private:
    QString local() const { return folder.filePath(QStringLiteral("versao.zip")); }

    core::FtpRequest request(const QString& host) const {
        // The fields are the file name, the folder with a trailing slash, the host, an empty value
        // and true, in the order FtpRequest takes them.
        return {QStringLiteral("versao.zip"), folder.path() + QLatin1Char('/'), host, {}, true};
    }

    static QString label(const QWidget& form, const char* name) {
        return form.findChild<QLabel*>(QLatin1String(name))->text();
    }

    static void writeContent(const QString& path, const QByteArray& content) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    std::unique_ptr<FtpTestServer> server;
    QTemporaryDir folder;
};

QTEST_MAIN(TFrmDownloadFTPTest)
#include "TFrmDownloadFTPTest.moc"
