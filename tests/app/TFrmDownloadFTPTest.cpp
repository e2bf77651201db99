#include "app/TFrmDownloadFTP.h"

#include "app/ApplicationErrorHandler.h"
#include "app/MessageBoxes.h"
#include "core/support/Error.h"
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
using testing_support::fileBytes;
using transfer_testing::FtpTestServer;
using transfer_testing::patternBody;

namespace {

class FailingFtpDownload : public TFrmDownloadFTP {
public:
    using TFrmDownloadFTP::TFrmDownloadFTP;

protected:
    core::FtpResult transfer(const core::FtpRequest&) override {
        throw std::runtime_error("falha alheia");
    }
};

} // namespace

class TFrmDownloadFTPTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        server = std::make_unique<FtpTestServer>();
        server->putPrimaryFile(QStringLiteral("versao.zip"), patternBody(150000));
        app::ApplicationErrorHandler::install([this](const std::exception& error) {
            const auto* known = dynamic_cast<const core::Error*>(&error);
            reported << (known ? known->message() : QString::fromUtf8(error.what()));
        });
    }
    void cleanupTestCase() {
        server.reset();
        MessageBoxes::stopRecording();
    }
    void init() {
        reported.clear();
        MessageBoxes::startRecording();
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
    }

    void fetchesTheFileAndClosesItself() {
        TFrmDownloadFTP form(server->config());
        prepare(form, server->otherHost());
        form.exec();

        QVERIFY(!form.isVisible());
        QCOMPARE(fileBytes(local()), patternBody(150000));
        QCOMPARE(label(form, "firstLine"), QStringLiteral("Fazendo o download da atualização..."));
        QCOMPARE(label(form, "secondLine"),
                 QStringLiteral("Tamanho do arquivo versao.zip 150000 byte(s)"));
        QCOMPARE(label(form, "statusPanel"), QStringLiteral("Desconectado."));
        QCOMPARE(form.result().outcome, core::FtpOutcome::Completed);
        QCOMPARE(form.result().route, core::FtpRoute::Direct);
        QVERIFY(reported.isEmpty());
        QVERIFY(MessageBoxes::takeRecorded().isEmpty());
    }

    // Otherwise the window would stay modal for good.
    void foreignFailureClosesTheWindowAndReachesTheErrorHandler() {
        FailingFtpDownload form(server->config());
        prepare(form, server->otherHost());
        try {
            form.exec();
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }

        QVERIFY(!form.isVisible());
        QCOMPARE(reported, QStringList{QStringLiteral("falha alheia")});
    }

    void cancelShowsTheBoxAndBringsThePreviousCopyBack() {
        FtpTestServer slow(100 * 1024);
        slow.putPrimaryFile(QStringLiteral("versao.zip"), patternBody(2 * 1024 * 1024));
        writeContent(local(), "anterior");
        TFrmDownloadFTP form(slow.config());
        prepare(form, slow.otherHost());
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* cancel = form.findChild<QPushButton*>(QStringLiteral("cancelButton"));
            if (label(form, "statusPanel").startsWith(QStringLiteral("Download Velocidade : ")) &&
                cancel->isEnabled())
                cancel->click();
        });
        poll.start(20);
        form.exec();

        const QList<app::BoxRequest> boxes = MessageBoxes::takeRecorded();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, QStringLiteral("Concluído"));
        QCOMPARE(boxes.first().text, QStringLiteral("Download Cancelado!"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("versao.zip")});
        QCOMPARE(fileBytes(local()), QByteArray("anterior"));
    }

    void connectionFailureClosesTheWindowAndReachesTheErrorHandler() {
        TFrmDownloadFTP form(server->config());
        prepare(form, QStringLiteral("127.0.0.1:1"));
        form.exec();

        QVERIFY(!form.isVisible());
        QCOMPARE(reported.size(), 1);
        QVERIFY2(
            reported.first().startsWith(QStringLiteral("Não foi possível conectar ao servidor")),
            qPrintable(reported.first()));
        QVERIFY(!QFile::exists(local()));
    }

private:
    QString local() const { return folder.filePath(QStringLiteral("versao.zip")); }

    void prepare(TFrmDownloadFTP& form, const QString& host) const {
        form.ARQUIVO = QStringLiteral("versao.zip");
        form.CAMINHO = folder.path() + QLatin1Char('/');
        form.FTP_SERVER = host;
        form.setPassive(true);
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
    QStringList reported;
};

QTEST_MAIN(TFrmDownloadFTPTest)
#include "TFrmDownloadFTPTest.moc"
