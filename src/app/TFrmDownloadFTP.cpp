/*
 * Builds the modal FTP download dialog. Its header, two text lines and cancel button sit above a
 * status bar that holds the progress bar and a status panel. begin clears the cancel flag, shows
 * the window, waits half a second in a nested event loop and returns FtpTransferEvents. Those
 * events route text to the labels, byte counts to the meter and bar, and answer cancelRequested
 * from the flag the button sets. reject is overridden to do nothing, so Esc and the close box are
 * ignored, and only end closes the dialog through accept.
 */
#include "app/TFrmDownloadFTP.h"

#include "app/MessageBoxes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// The bar lives in a fixed 180×20 panel, inset by 1 px on the left and 2 px at the top, so the
// status bar cannot stretch it. The panel takes ownership of the bar.
QWidget* progressPanel(QProgressBar* bar) {
    auto* panel = new QWidget;
    panel->setFixedSize(180, 20);
    bar->setParent(panel);
    bar->setGeometry(1, 2, 178, 16);
    bar->setTextVisible(false);
    return panel;
}

} // namespace

TFrmDownloadFTP::TFrmDownloadFTP(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_firstLine(new QLabel(QStringLiteral("Conectando ao Servidor FTP")))
    , m_secondLine(new QLabel(QStringLiteral("...")))
    , m_cancel(new QPushButton(QStringLiteral("Cancelar Download")))
    , m_bar(new QProgressBar)
    , m_panel(new QLabel) {
    setObjectName(QStringLiteral("FrmDownloadFTP"));
    setWindowTitle(QStringLiteral("[FTP - Download]"));
    setFixedSize(560, 170);

    auto* header = new QLabel(QStringLiteral("Download por FTP"));
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt;"));
    m_firstLine->setObjectName(QStringLiteral("firstLine"));
    m_secondLine->setObjectName(QStringLiteral("secondLine"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_panel->setObjectName(QStringLiteral("statusPanel"));
    m_panel->setMinimumWidth(50);

    auto* statusBar = new QStatusBar;
    statusBar->setSizeGripEnabled(false);
    statusBar->addWidget(progressPanel(m_bar));
    statusBar->addWidget(m_panel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addWidget(header);
    layout->addWidget(m_firstLine);
    layout->addWidget(m_secondLine);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    layout->addStretch(1);
    layout->addWidget(statusBar);

    // Application-modal, so the user cannot use other windows while a file transfers.
    setWindowModality(Qt::ApplicationModal);
    connect(m_cancel, &QPushButton::clicked, this, &TFrmDownloadFTP::cancelClicked);
}

core::FtpTransferEvents TFrmDownloadFTP::begin(const QString& fileName) {
    m_secondLine->setText(fileName);
    // Cleared on each begin, so a cancellation of an earlier transfer does not stop the new one.
    m_cancelled = false;
    show();
    // The window shows for half a second before the session connects.
    QEventLoop shown;
    // The timer is parented to the local loop, and the loop keeps handling events during the wait,
    // so the window paints.
    QTimer::singleShot(500, &shown, &QEventLoop::quit);
    shown.exec();
    return events();
}

void TFrmDownloadFTP::end() {
    accept();
}

core::FtpTransferEvents TFrmDownloadFTP::events() {
    core::FtpTransferEvents events;
    events.firstLine = [this](const QString& text) {
        m_firstLine->setText(text);
        // repaint paints the text at once instead of waiting for the next pass of the event loop.
        repaint();
    };
    events.secondLine = [this](const QString& text) {
        m_secondLine->setText(text);
        repaint();
    };
    events.status = [this](const QString& text) {
        m_panel->setText(text);
    };
    events.workBegin = [this](qint64 maximum) {
        workBegin(maximum);
    };
    events.work = [this](qint64 bytes) {
        work(bytes);
    };
    events.workEnd = [this] {
        workEnd();
    };
    events.disconnected = [this] {
        m_panel->setText(QString::fromUtf8(core::kFtpDisconnected));
    };
    events.cancelled = [this] {
        MessageBoxes::show({this, QStringLiteral("Concluído"),
                            QStringLiteral("Download Cancelado!"), BoxIcon::None, false, false});
    };
    // The transfer polls this; only cancelClicked sets the flag, and only begin clears it.
    events.cancelRequested = [this] {
        return m_cancelled;
    };
    // Pumping events here is what lets a click on the cancel button reach cancelClicked during the
    // transfer.
    events.idle = [] {
        QCoreApplication::processEvents();
    };
    return events;
}

void TFrmDownloadFTP::workBegin(qint64 maximum) {
    m_meter.workBegin(maximum, QDateTime::currentDateTime());
    // The scale is built from the maximum, so the bar's top is the scaled maximum and the
    // positions reported by work map onto the same range.
    m_scale = core::BarScale(maximum);
    m_bar->setRange(0, m_scale(maximum));
}

void TFrmDownloadFTP::work(qint64 bytes) {
    // The meter turns the byte count and the current time into the panel's text. The same count,
    // scaled, sets the bar.
    m_panel->setText(m_meter.work(bytes, QDateTime::currentDateTime(), QLocale()));
    m_bar->setValue(m_scale(bytes));
}

void TFrmDownloadFTP::workEnd() {
    m_panel->setText(QString::fromUtf8(core::kFtpTransferFinished));
    // The bar is emptied after each piece of work, ready for the next workBegin.
    m_bar->setValue(0);
    m_meter.workEnd();
}

void TFrmDownloadFTP::cancelClicked() {
    m_cancelled = true;
    // Disabling the button makes a single click enough and shows that the request was taken;
    // repaint makes that visible at once.
    m_cancel->setEnabled(false);
    repaint();
}

} // namespace app
