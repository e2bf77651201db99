#include "app/TFrmDownload.h"

#include "app/ApplicationErrorHandler.h"
#include "core/support/Error.h"
#include "support/FileContents.h"
#include "transfer/TransferServers.h"

#include <QFile>
#include <QLabel>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

using app::TFrmDownload;

namespace {

class FailingDownload : public TFrmDownload {
protected:
    void download() override { throw std::runtime_error("falha alheia"); }
};

} // namespace
using testing_support::fileBytes;
using transfer_testing::HttpTestServer;
using transfer_testing::patternBody;

class TFrmDownloadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        server = std::make_unique<HttpTestServer>();
        app::ApplicationErrorHandler::install([this](const std::exception& error) {
            const auto* known = dynamic_cast<const core::Error*>(&error);
            reported << (known ? known->message() : QString::fromUtf8(error.what()));
        });
    }
    void cleanupTestCase() { server.reset(); }
    void init() { reported.clear(); }

    void fetchesTheFileWhenShownAndReturnsAfterwards() {
        TFrmDownload form;
        prepare(form, QStringLiteral("/arquivo?tamanho=400000"));
        form.show();

        QVERIFY(form.isVisible());
        QCOMPARE(fileBytes(target()), patternBody(400000));
        QCOMPARE(label(form, "header"), QStringLiteral("Baixando - versao.zip"));
        QCOMPARE(label(form, "status"), QStringLiteral("Download Concluído"));
        QVERIFY(reported.isEmpty());
        QVERIFY(form.close());
    }

    void failureReachesTheErrorHandlerWrappedAndNotTheCaller() {
        QFile previous(target());
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("anterior");
        previous.close();
        TFrmDownload form;
        prepare(form, QStringLiteral("/erro?codigo=404"));
        form.show();

        QCOMPARE(reported,
                 QStringList{
                     QStringLiteral("ERRO : O arquivo erro não foi encontrado no servidor "
                                    "127.0.0.1:%1 (resposta HTTP 404)\r"
                                    "Um erro ocorreu ao tentar atualizar o módulo de Atualizador.")
                         .arg(server->port())});
        // The earlier file is replaced only by a complete one.
        QCOMPARE(fileBytes(target()), QByteArray("anterior"));
    }

    // A failure that is not ours is reported too, and never reaches the
    // caller; the window can be closed afterwards.
    void foreignFailureReachesTheErrorHandlerAndNotTheCaller() {
        FailingDownload form;
        prepare(form, QStringLiteral("/arquivo"));
        try {
            form.show();
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }

        QCOMPARE(reported, QStringList{QStringLiteral("falha alheia")});
        QVERIFY(form.close());
    }

    // The server holds the second half of the body back until it is released
    // from a timer of this thread: the transfer ends only if the event loop
    // keeps running while no data arrives.
    void eventLoopRunsWhileTheServerHoldsBack() {
        TFrmDownload form;
        prepare(form, QStringLiteral("/trava?tamanho=300000"));
        QTcpSocket release;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (label(form, "status").startsWith(QStringLiteral("Baixando Atualizações")) &&
                release.state() == QAbstractSocket::UnconnectedState) {
                release.connectToHost(QStringLiteral("127.0.0.1"),
                                      static_cast<quint16>(server->port()));
                release.write("GET /libera HTTP/1.0\r\n\r\n");
            }
        });
        poll.start(20);
        form.show();

        QVERIFY(reported.isEmpty());
        QCOMPARE(fileBytes(target()), patternBody(300000));
    }

private:
    QString target() const { return folder.filePath(QStringLiteral("versao.zip")); }

    void prepare(TFrmDownload& form, const QString& path) const {
        form.tLinkArquivo = server->url(path);
        form.tLocalArquivo = target();
        form.tNomeArquivo = QStringLiteral("versao.zip");
    }

    static QString label(const QWidget& form, const char* name) {
        return form.findChild<QLabel*>(QLatin1String(name))->text();
    }

    std::unique_ptr<HttpTestServer> server;
    QTemporaryDir folder;
    QStringList reported;
};

QTEST_MAIN(TFrmDownloadTest)
#include "TFrmDownloadTest.moc"
