#pragma once

#include "cli/TerminalProgress.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/settings/MessageHistory.h"
#include "core/settings/UpdaterConfig.h"

#include <QTextStream>

namespace cli {

// The update check and run on a terminal: each history line on standard
// output as it is written, the windows' notices and errors on standard
// error, transfer and extraction progress on standard error when that is a
// terminal. The tool never asks: the interactive question is answered No.
class TerminalFrontEnd : public core::UpdaterFrontEnd {
public:
    TerminalFrontEnd(QTextStream& out, QTextStream& err, const core::UpdaterConfig& config);

    void SetMensagem(const QString& mensagem) override;
    void SetMensagem_e_Balloon(const QString& mensagem) override;
    bool confirm(const QString& question) override;
    void reportError(const QString& message) override;

    std::optional<QString> fetchHttp(const core::HttpFetch& fetch) override;
    std::optional<QString> fetchFtp(const core::FtpRequest& request) override;

    void setOverallProgress(int, int) override {}
    void setDownloadLabel(const QString& text, bool visible) override;
    void setWaitPanel(bool) override {}
    void setStatus(const QString&) override {}
    core::ExtractionCallbacks extractionProgress() override;
    void resetExtractionProgress() override;
    void rowsReset() override {}
    void rowChanged(int) override {}
    void idle() override {}

protected:
    void showNotice(const core::Notice& notice) override;

private:
    QTextStream& m_out;
    QTextStream& m_err;
    const core::UpdaterConfig& m_config;
    core::MessageHistory m_history;
    TerminalProgress m_line;
    qint64 m_extractionTotal = 0;
};

} // namespace cli
