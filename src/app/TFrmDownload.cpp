#include "app/TFrmDownload.h"

#include "app/ApplicationErrorHandler.h"
#include "core/support/Error.h"
#include "core/transfer/HttpProgress.h"
#include "core/transfer/TdmDownload.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>

namespace app {
namespace {

// The hourglass while the transfer runs.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void processPendingEvents() {
    QCoreApplication::processEvents();
}

} // namespace

TFrmDownload::TFrmDownload(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_header(new QLabel(QStringLiteral("Aguarde...")))
    , m_status(new QLabel(QStringLiteral("Verificando versão do atualizador...")))
    , m_bar(new QProgressBar) {
    setObjectName(QStringLiteral("FrmDownload"));
    setWindowTitle(QStringLiteral("[HTTP] - Download"));
    setFixedSize(420, 120);

    m_header->setObjectName(QStringLiteral("header"));
    m_header->setAutoFillBackground(true);
    m_header->setStyleSheet(QStringLiteral("background: #2b2b2b; color: white; padding: 4px;"));
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAutoFillBackground(true);
    m_status->setStyleSheet(QStringLiteral("background: white; color: black; padding: 4px;"));
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_status, 1);
    layout->addWidget(m_bar);
}

void TFrmDownload::setVisible(bool visible) {
    if (visible && !m_started)
        move(screen()->availableGeometry().center() - rect().center());
    QWidget::setVisible(visible);
    if (visible && !m_started) {
        m_started = true;
        runTransfer();
    }
}

void TFrmDownload::closeEvent(QCloseEvent* event) {
    if (m_running)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TFrmDownload::runTransfer() {
    std::exception_ptr failure;
    m_running = true;
    {
        repaint();
        const WaitCursor cursor;
        processPendingEvents();
        try {
            download();
        } catch (const core::Error& error) {
            failure = std::make_exception_ptr(core::Error(core::httpFailureText(error)));
        } catch (const std::exception&) {
            // Not one of ours: the handler translates what it knows.
            failure = std::current_exception();
        }
    }
    m_running = false;
    if (failure)
        reportFailure(failure);
}

void TFrmDownload::download() {
    core::TdmDownload dm;
    dm.vServidorProxy = tServidorProxy;
    dm.vPortaProxy = tPortaProxy;
    dm.vUsuarioProxy = tUsuarioProxy;
    dm.vSenhaProxy = tSenhaProxy;
    dm.events.begin = [this](qint64 total) {
        progressBegin(total);
    };
    dm.events.progress = [this](qint64 received) {
        progress(received);
    };
    dm.events.end = [this] {
        progressEnd();
    };
    dm.events.idle = processPendingEvents;
    m_header->setText(QStringLiteral("Baixando - ") + tNomeArquivo);
    processPendingEvents();
    dm.DownloadHTTP(tLinkArquivo, tLocalArquivo);
}

void TFrmDownload::progressBegin(qint64 total) {
    repaint();
    m_total = std::max<qint64>(total, 0);
    m_scale = core::BarScale(m_total);
    m_bar->setRange(0, m_scale(m_total));
    m_bar->setValue(0);
    iniDow = QDateTime::currentDateTime();
}

void TFrmDownload::progress(qint64 received) {
    const qint64 seconds = iniDow.secsTo(QDateTime::currentDateTime());
    m_bar->setValue(m_scale(received));
    m_status->setText(core::httpProgressText(received, m_total, seconds, QLocale()));
}

void TFrmDownload::progressEnd() {
    m_status->setText(QString::fromUtf8(core::kHttpDownloadFinished));
}

void TFrmDownload::reportFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        if (onFailure)
            onFailure(error);
        else
            ApplicationErrorHandler::report(error);
    }
}

} // namespace app
