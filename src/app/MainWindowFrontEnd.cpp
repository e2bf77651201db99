#include "app/MainWindowFrontEnd.h"

#include "app/ApplicationErrorHandler.h"
#include "app/MessageBoxes.h"
#include "app/ModuleList.h"
#include "app/TFVELTDownload.h"
#include "app/TFVELTDownloadUi.h"
#include "app/TFrmDownload.h"
#include "app/TFrmDownloadFTP.h"
#include "core/install/Updater.h"
#include "core/support/Error.h"
#include "core/transfer/TdmDownload.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <algorithm>

namespace app {
namespace {

QString failureText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const core::Error*>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// A bar with nothing to count is empty: the toolkit shows a bar whose range
// is 0 as busy, a band running to and fro.
void setBar(QProgressBar* bar, int total, int position) {
    bar->setRange(0, std::max(total, 1));
    bar->setValue(std::clamp(position, 0, std::max(total, 0)));
}

} // namespace

MainWindowFrontEnd::MainWindowFrontEnd(TFVELTDownload& window, TFVELTDownloadUi& ui,
                                       const core::UpdaterConfig& config)
    : m_window(window)
    , m_ui(ui)
    , m_config(config)
    , m_boxes(&window) {}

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

std::optional<QString> MainWindowFrontEnd::fetchHttp(const core::HttpFetch& fetch) {
    std::optional<QString> failure;
    TFrmDownload window(&m_window);
    window.tLinkArquivo = fetch.url;
    window.tNomeArquivo = fetch.fileName;
    window.tLocalArquivo = fetch.localPath;
    window.tServidorProxy = fetch.proxy.server;
    window.tPortaProxy = fetch.proxy.port;
    window.tUsuarioProxy = fetch.proxy.user;
    window.tSenhaProxy = fetch.proxy.password;
    window.onFailure = [&failure](const std::exception& error) {
        failure = failureText(error);
    };
    window.show();
    window.close();
    return failure;
}

std::optional<QString> MainWindowFrontEnd::fetchFtp(const core::FtpRequest& request) {
    std::optional<QString> failure;
    TFrmDownloadFTP window(m_config, &m_window);
    window.ARQUIVO = request.ARQUIVO;
    window.CAMINHO = request.CAMINHO;
    window.FTP_SERVER = request.FTP_SERVER;
    window.ftpServidorProxy = request.proxy.server;
    window.ftpPortaProxy = request.proxy.port;
    window.ftpUsuarioProxy = request.proxy.user;
    window.ftpSenhaProxy = request.proxy.password;
    window.setPassive(request.passive);
    window.onFailure = [&failure](const std::exception& error) {
        failure = failureText(error);
    };
    window.exec();
    return failure;
}

void MainWindowFrontEnd::setOverallProgress(int total, int position) {
    setBar(m_ui.Pro, total, position);
}

void MainWindowFrontEnd::setDownloadLabel(const QString& text, bool visible) {
    m_ui.lblBaixando->setText(text);
    m_ui.lblBaixando->setVisible(visible);
}

void MainWindowFrontEnd::setWaitPanel(bool visible) {
    m_ui.pAguarde->setVisible(visible);
    if (visible)
        m_ui.pAguarde->raise();
}

void MainWindowFrontEnd::setStatus(const QString& text) {
    m_ui.lblStatus->setText(text);
}

core::ExtractionCallbacks MainWindowFrontEnd::extractionProgress() {
    core::ExtractionCallbacks callbacks;
    callbacks.memberStarted = [this](const QString&, qint64 size) {
        m_extractionBar.startMember(size);
        setBar(m_ui.ProgressBar, m_extractionBar.total(), m_extractionBar.position());
        m_ui.ProgressBar->setToolTip(m_extractionBar.hint());
    };
    callbacks.progress = [this](const QString&, qint64 archivePosition, qint64) {
        m_extractionBar.advance(archivePosition);
        m_ui.ProgressBar->setValue(m_extractionBar.position());
        QCoreApplication::processEvents();
    };
    return callbacks;
}

void MainWindowFrontEnd::resetExtractionProgress() {
    m_extractionBar.reset();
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
    QCoreApplication::processEvents();
    m_window.repaint();
}

} // namespace app
