/*
 * Builds the HTTP download window, a fixed-size 420×120 widget with a header, a status label and a
 * bar stacked with no margins. begin centres and shows it, installs the wait cursor and returns
 * HttpTransferEvents whose callbacks feed progressBegin, progress and progressEnd. end removes the
 * cursor and closes the window. While the cursor exists, closeEvent refuses every close, so end
 * must drop the cursor before it calls close.
 */
#include "app/TFrmDownload.h"

#include "core/transfer/HttpProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace app {

// The hourglass while the transfer runs.
class TFrmDownload::WaitCursor {
public:
    // The override cursor is pushed on construction and popped on destruction. Copying is deleted
    // so that each push is paired with exactly one pop.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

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

TFrmDownload::~TFrmDownload() = default;

core::HttpTransferEvents TFrmDownload::begin(const QString& fileName) {
    move(screen()->availableGeometry().center() - rect().center());
    show();
    repaint();
    // A non-null m_cursor is also the flag closeEvent reads to refuse closing during the transfer.
    m_cursor = std::make_unique<WaitCursor>();
    m_header->setText(QStringLiteral("Baixando - ") + fileName);
    // Runs pending events so the new header text and the shown window are painted before the
    // transfer takes over the thread.
    QCoreApplication::processEvents();
    core::HttpTransferEvents events;
    // Each callback captures this, so the window must outlive the events it returns.
    events.begin = [this](qint64 total) {
        progressBegin(total);
    };
    events.progress = [this](qint64 received) {
        progress(received);
    };
    events.end = [this] {
        progressEnd();
    };
    // The transfer calls idle so the event loop keeps the window painted and responsive while data
    // arrives.
    events.idle = [] {
        QCoreApplication::processEvents();
    };
    return events;
}

void TFrmDownload::end() {
    // The cursor is released first, because close would otherwise be ignored by closeEvent.
    m_cursor.reset();
    close();
}

void TFrmDownload::closeEvent(QCloseEvent* event) {
    if (m_cursor)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TFrmDownload::progressBegin(qint64 total) {
    repaint();
    // A negative total is clamped to zero, so a total of -1 gives a bar range of 0 to m_scale(0).
    m_total = std::max<qint64>(total, 0);
    m_scale = core::BarScale(m_total);
    m_bar->setRange(0, m_scale(m_total));
    m_bar->setValue(0);
    iniDow = QDateTime::currentDateTime();
}

void TFrmDownload::progress(qint64 received) {
    // Whole seconds since progressBegin are passed to the text builder for the speed shown.
    const qint64 seconds = iniDow.secsTo(QDateTime::currentDateTime());
    m_bar->setValue(m_scale(received));
    m_status->setText(core::httpProgressText(received, m_total, seconds, QLocale()));
}

void TFrmDownload::progressEnd() {
    m_status->setText(QString::fromUtf8(core::kHttpDownloadFinished));
}

} // namespace app
