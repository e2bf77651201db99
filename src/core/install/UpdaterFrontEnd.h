#pragma once

#include "core/archive/ArchiveExtraction.h"
#include "core/support/Notifier.h"

#include <QString>
#include <optional>

namespace core {

// What the update check and the download-and-install run need from whoever
// drives them: the main window, the command-line tool or a test. The core
// decides what is reported and when; the front end only presents it.
class UpdaterFrontEnd : public Notifier {
public:
    // Unattended work never waits for a click: while it runs, the notices of
    // the parts it calls (the repository's, for one) go to the history and
    // the balloon instead.
    void notify(const Notice& notice) final {
        if (m_unattended)
            SetMensagem_e_Balloon(notice.text);
        else
            showNotice(notice);
    }
    void setUnattended(bool unattended) { m_unattended = unattended; }
    bool unattended() const { return m_unattended; }

    // Appends a line to the message history (SetMensagem with the history
    // flag set).
    virtual void SetMensagem(const QString& mensagem) = 0;
    // The same, then the text in the tray balloon.
    virtual void SetMensagem_e_Balloon(const QString& mensagem) = 0;
    // Interactive question with the buttons Yes and No, No the default.
    virtual bool confirm(const QString& question) = 0;
    // Shows an error as the application-wide handler does (interactive work).
    virtual void reportError(const QString& message) = 0;

    // The overall bar "Pro".
    virtual void setOverallProgress(int total, int position) = 0;
    // The label lblBaixando; hidden when visible is false.
    virtual void setDownloadLabel(const QString& text, bool visible) = 0;
    // The panel "Aguarde, Verificando Arquivos ...".
    virtual void setWaitPanel(bool visible) = 0;
    // The status label lblStatus.
    virtual void setStatus(const QString& text) = 0;
    // The extraction bar while an archive is unpacked, and its reset after.
    virtual ExtractionCallbacks extractionProgress() = 0;
    virtual void resetExtractionProgress() = 0;

    // The module list was rebuilt, or one of its rows changed.
    virtual void rowsReset() = 0;
    virtual void rowChanged(int index) = 0;

    // Lets pending window messages run and repaints, so the window stays
    // responsive; also called while a started program is awaited.
    virtual void idle() = 0;

protected:
    // A notice of interactive work: a message box, or its text.
    virtual void showNotice(const Notice& notice) = 0;

private:
    bool m_unattended = false;
};

} // namespace core
