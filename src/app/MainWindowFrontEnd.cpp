#include "app/MainWindowFrontEnd.h"

#include "app/ApplicationErrorHandler.h"
#include "app/MessageBoxes.h"
#include "app/ModuleList.h"
#include "app/TFVELTDownload.h"
#include "app/TFVELTDownloadUi.h"
#include "core/install/Updater.h"
#include "core/support/Error.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <algorithm>

namespace app {
namespace {

// A bar with nothing to count is empty: the toolkit shows a bar whose range
// is 0 as busy, a band running to and fro.
void setBar(QProgressBar* bar, int total, int position) {
    bar->setRange(0, std::max(total, 1));
    bar->setValue(std::clamp(position, 0, std::max(total, 0)));
}

// The core lets the window breathe once or twice per module. Painting the
// whole window each time made a check of 1,000 modules take 11 s where the
// command line takes a fifth of a second; painting what changed a few times
// a second looks just as alive.
constexpr qint64 kRepaintIntervalMs = 150;
// Clicks and keys are still answered within a time nobody notices.
constexpr qint64 kEventsIntervalMs = 20;

} // namespace

MainWindowFrontEnd::MainWindowFrontEnd(TFVELTDownload& window, TFVELTDownloadUi& ui)
    : m_window(window)
    , m_ui(ui)
    , m_boxes(&window)
    , m_transfers(&window) {
    m_showTimer.setSingleShot(true);
    QObject::connect(&m_showTimer, &QTimer::timeout, &window, [this] { showPending(); });
}

void MainWindowFrontEnd::showNotice(const core::Notice& notice) {
    m_boxes.notify(notice);
}

void MainWindowFrontEnd::beep() {
    m_boxes.beep();
}

void MainWindowFrontEnd::SetMensagem(const QString& mensagem) {
    m_window.SetMensagem(mensagem, true);
}

void MainWindowFrontEnd::SetMensagem_e_Balloon(const QString& mensagem) {
    m_window.SetMensagem_e_Balloon(mensagem, true);
}

bool MainWindowFrontEnd::confirm(const QString& question) {
    return MessageBoxes::show(
        {&m_window, QStringLiteral("Atenção"), question, BoxIcon::None, true, true});
}

void MainWindowFrontEnd::reportError(const QString& message) {
    ApplicationErrorHandler::report(core::Error(message));
}

// A new count shows at once: it starts or ends a piece of work. Positions
// wait for the next showing, since a bar paints itself at each change.
void MainWindowFrontEnd::setOverallProgress(int total, int position) {
    if (std::max(total, 1) == m_ui.Pro->maximum()) {
        m_pending.overall = {total, position};
        showSoon();
        return;
    }
    m_pending.overall.reset();
    setBar(m_ui.Pro, total, position);
}

// The label coming or going shows at once; its text, which changes with
// every module, waits for the next showing.
void MainWindowFrontEnd::setCurrentItem(const QString& text, bool visible) {
    const bool comesOrGoes = m_ui.lblBaixando->isHidden() == visible;
    if (!comesOrGoes) {
        m_pending.downloadLabel = text;
        showSoon();
        return;
    }
    m_pending.downloadLabel.reset();
    m_ui.lblBaixando->setText(text);
    m_ui.lblBaixando->setVisible(visible);
    m_repaintDue = true;
}

// The panel coming and going must be seen however soon the next painting
// would be: it tells the user to wait, and its going, the end of the work.
void MainWindowFrontEnd::setBusy(bool visible) {
    m_repaintDue |= m_ui.pAguarde->isHidden() == visible;
    m_ui.pAguarde->setVisible(visible);
    if (visible)
        m_ui.pAguarde->raise();
}

void MainWindowFrontEnd::setStatus(const QString& text) {
    m_pending.status = text;
    showSoon();
}

core::ExtractionCallbacks MainWindowFrontEnd::extractionProgress() {
    core::ExtractionCallbacks callbacks;
    callbacks.memberStarted = [this](const QString&, qint64 size) {
        m_extractionBar.startMember(size);
        m_pending.extraction.reset();
        setBar(m_ui.ProgressBar, m_extractionBar.total(), m_extractionBar.position());
        m_ui.ProgressBar->setToolTip(m_extractionBar.hint());
    };
    // Called for every block the archive gives, dozens per module.
    callbacks.progress = [this](const QString&, qint64 archivePosition, qint64) {
        m_extractionBar.advance(archivePosition);
        m_pending.extraction = m_extractionBar.position();
        showSoon();
        idle();
    };
    return callbacks;
}

void MainWindowFrontEnd::resetExtractionProgress() {
    m_extractionBar.reset();
    m_pending.extraction.reset();
    m_ui.ProgressBar->setValue(0);
}

void MainWindowFrontEnd::rowsReset() {
    if (m_updater)
        ModuleList::fill(m_ui.lista, m_updater->rows());
}

void MainWindowFrontEnd::rowChanged(int index) {
    if (m_updater)
        ModuleList::setRow(m_ui.lista, index, m_updater->rows().at(index));
}

void MainWindowFrontEnd::idle() {
    // The window was painted when the work began.
    if (!m_sinceRepaint.isValid())
        m_sinceRepaint.start();
    if (m_repaintDue || m_sinceRepaint.elapsed() >= kRepaintIntervalMs) {
        showPending();
        // What changed is painted now; the window needs no painting of its
        // unchanged parts.
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&m_window, &paintNow);
        m_sinceRepaint.start();
        m_repaintDue = false;
    } else if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventsIntervalMs) {
        return;
    }
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

// Values left waiting show by the timer when no repaint comes first, so a
// long step after the last change (a download, an installer) does not
// leave the bar or the labels behind.
void MainWindowFrontEnd::showSoon() {
    if (!m_showTimer.isActive())
        m_showTimer.start(kRepaintIntervalMs);
}

void MainWindowFrontEnd::showPending() {
    m_showTimer.stop();
    if (m_pending.overall)
        setBar(m_ui.Pro, m_pending.overall->first, m_pending.overall->second);
    if (m_pending.status)
        m_ui.lblStatus->setText(*m_pending.status);
    if (m_pending.downloadLabel)
        m_ui.lblBaixando->setText(*m_pending.downloadLabel);
    if (m_pending.extraction)
        m_ui.ProgressBar->setValue(*m_pending.extraction);
    m_pending = {};
}

} // namespace app
