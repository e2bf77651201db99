#pragma once

#include "app/BoxNotifier.h"
#include "app/WindowTransferView.h"
#include "core/archive/ExtractionBar.h"
#include "core/install/UpdaterFrontEnd.h"

#include <QElapsedTimer>
#include <QTimer>
#include <optional>
#include <utility>

namespace core {
class Updater;
}

namespace app {

class TFVELTDownload;
struct TFVELTDownloadUi;

// The main window as the update check and the run see it: its message
// boxes, history and balloon, the two download windows, the bars, labels
// and panel of the "Atualizações" page, and the module list.
class MainWindowFrontEnd : public core::UpdaterFrontEnd {
public:
    MainWindowFrontEnd(TFVELTDownload& window, TFVELTDownloadUi& ui);
    void setUpdater(const core::Updater* updater) { m_updater = updater; }
    // The download windows of the update's transfers.
    core::TransferView& transfers() { return m_transfers; }

    void beep() override;
    void SetMensagem(const QString& mensagem) override;
    void SetMensagem_e_Balloon(const QString& mensagem) override;
    bool confirm(const QString& question) override;
    void reportError(const QString& message) override;
    void showNotice(const core::Notice& notice) override;

    void setOverallProgress(int total, int position) override;
    void setCurrentItem(const QString& text, bool visible) override;
    void setBusy(bool visible) override;
    void setStatus(const QString& text) override;
    core::ExtractionCallbacks extractionProgress() override;
    void resetExtractionProgress() override;

    void rowsReset() override;
    void rowChanged(int index) override;
    void idle() override;

private:
    void showSoon();
    void showPending();

    TFVELTDownload& m_window;
    TFVELTDownloadUi& m_ui;
    const core::Updater* m_updater = nullptr;
    BoxNotifier m_boxes;
    WindowTransferView m_transfers;
    core::ExtractionBar m_extractionBar;
    // The window repaints a few times a second while work goes on, and at
    // once when something that must be seen comes or goes.
    QElapsedTimer m_sinceRepaint;
    QElapsedTimer m_sinceEvents;
    bool m_repaintDue = false;
    // What the bars Pro and ProgressBar and the labels lblStatus and
    // lblBaixando are to show next: they change once per module (the
    // unpacking bar once per block), and each change costs a painting.
    struct Pending {
        std::optional<std::pair<int, int>> overall; // total, position
        std::optional<QString> status;
        std::optional<QString> downloadLabel;
        std::optional<int> extraction;
    };
    Pending m_pending;
    QTimer m_showTimer;
};

} // namespace app
