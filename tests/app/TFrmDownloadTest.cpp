#include "app/TFrmDownload.h"

#include "app/WindowTransferView.h"
#include "core/settings/UpdaterConfig.h"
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
using app::WindowTransferView;
using testing_support::fileBytes;
using transfer_testing::HttpTestServer;
using transfer_testing::patternBody;

namespace {

// A view whose beginning fails with a failure that is not ours.
class FailingView : public WindowTransferView {
public:
    core::HttpTransferEvents httpBegins(const core::HttpFetch& fetch) override {
        WindowTransferView::httpBegins(fetch);
        throw std::runtime_error("falha alheia");
    }
};

} // namespace

// The HTTP download window as the view of the update's HTTP transfers.
class TFrmDownloadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { server = std::make_unique<HttpTestServer>(); }
    void cleanupTestCase() { server.reset(); }

    void fetchesTheFileShowingItAndClosesAfterwards() {
        WindowTransferView view;
        QCOMPARE(fetch(view, QStringLiteral("/arquivo?tamanho=400000")), std::nullopt);

        QCOMPARE(fileBytes(target()), patternBody(400000));
        QCOMPARE(label(*view.httpWindow(), "header"), QStringLiteral("Baixando - versao.zip"));
        QCOMPARE(label(*view.httpWindow(), "status"), QStringLiteral("Download Concluído"));
        QVERIFY(!view.httpWindow()->isVisible());
    }

    void failureReachesTheCallerWrappedAndTheEarlierFileStays() {
        QFile previous(target());
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("anterior");
        previous.close();
        WindowTransferView view;

        QCOMPARE(fetch(view, QStringLiteral("/erro?codigo=404")),
                 std::optional<QString>(
                     QStringLiteral("ERRO : O arquivo erro não foi encontrado no servidor "
                                    "127.0.0.1:%1 (resposta HTTP 404)\r"
                                    "Um erro ocorreu ao tentar atualizar o módulo de Atualizador.")
                         .arg(server->port())));
        // The earlier file is replaced only by a complete one.
        QCOMPARE(fileBytes(target()), QByteArray("anterior"));
        QVERIFY(!view.httpWindow()->isVisible());
    }

    // A failure that is not ours reaches the caller as a failed transfer; the
    // window closes all the same.
    void foreignFailureReachesTheCallerAndTheWindowCloses() {
        FailingView view;
        QCOMPARE(fetch(view, QStringLiteral("/arquivo")),
                 std::optional<QString>(QStringLiteral("falha alheia")));
        QVERIFY(!view.httpWindow()->isVisible());
    }

    // The server holds the second half of the body back until it is released
    // from a timer of this thread: the transfer ends only if the event loop
    // keeps running while no data arrives.
    void eventLoopRunsWhileTheServerHoldsBack() {
        WindowTransferView view;
        QTcpSocket release;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (view.httpWindow() &&
                label(*view.httpWindow(), "status")
                    .startsWith(QStringLiteral("Baixando Atualizações")) &&
                release.state() == QAbstractSocket::UnconnectedState) {
                release.connectToHost(QStringLiteral("127.0.0.1"),
                                      static_cast<quint16>(server->port()));
                release.write("GET /libera HTTP/1.0\r\n\r\n");
            }
        });
        poll.start(20);

        QCOMPARE(fetch(view, QStringLiteral("/trava?tamanho=300000")), std::nullopt);
        QCOMPARE(fileBytes(target()), patternBody(300000));
    }

private:
    QString target() const { return folder.filePath(QStringLiteral("versao.zip")); }

    std::optional<QString> fetch(WindowTransferView& view, const QString& path) const {
        const core::UpdaterConfig config = core::UpdaterConfig::defaults();
        return core::FileFetcher(config, view)
            .fetchHttp({server->url(path), QStringLiteral("versao.zip"), target(), {}});
    }

    static QString label(const QWidget& form, const char* name) {
        return form.findChild<QLabel*>(QLatin1String(name))->text();
    }

    std::unique_ptr<HttpTestServer> server;
    QTemporaryDir folder;
};

QTEST_MAIN(TFrmDownloadTest)
#include "TFrmDownloadTest.moc"
