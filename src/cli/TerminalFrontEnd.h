#pragma once

#include "cli/TerminalProgress.h"
#include "cli/TerminalTransferView.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/settings/MessageHistory.h"

#include <QTextStream>

namespace cli {

// The update check and run on a terminal: each history line on standard
// output as it is written, the windows' notices and errors on standard
// error, transfer and extraction progress on standard error when that is a
// terminal. The tool never asks: the interactive question is answered No.
class TerminalFrontEnd : public core::UpdaterFrontEnd {
public:
    TerminalFrontEnd(QTextStream& out, QTextStream& err);
    // The transfers' progress, on the same line as the extraction's.
    core::TransferView& transfers() { return m_transfers; }

    void SetMensagem(const QString& mensagem) override;
    void SetMensagem_e_Balloon(const QString& mensagem) override;
    bool confirm(const QString& question) override;
    void reportError(const QString& message) override;
    void showNotice(const core::Notice& notice) override;

    void setCurrentItem(const QString& text, bool visible) override;
    core::ExtractionCallbacks extractionProgress() override;
    void resetExtractionProgress() override;

private:
    QTextStream& m_out;
    QTextStream& m_err;
    core::MessageHistory m_history;
    TerminalProgress m_line;
    TerminalTransferView m_transfers{m_line};
    qint64 m_extractionTotal = 0;
};

} // namespace cli
