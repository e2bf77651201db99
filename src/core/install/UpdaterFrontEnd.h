#pragma once

#include "core/archive/ArchiveExtraction.h"
#include "core/support/Notifier.h"

#include <QString>

namespace core {

class RunReporter;

// How far the check or the run has come, for the window's bars and labels.
// Every member does nothing unless a front end shows it.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    // The whole work: position of total (0 of 0: nothing to count).
    virtual void setOverallProgress(int /*total*/, int /*position*/) {}
    // The item being worked on ("Baixando 1 de 3 - x"); hidden when visible
    // is false.
    virtual void setCurrentItem(const QString& /*text*/, bool /*visible*/) {}
    // Busy with a step that shows no progress of its own ("Aguarde").
    virtual void setBusy(bool /*busy*/) {}
    // What is being looked at now.
    virtual void setStatus(const QString& /*text*/) {}
    // The unpacking of an archive, and its reset after.
    virtual ExtractionCallbacks extractionProgress() { return {}; }
    virtual void resetExtractionProgress() {}
};

// The module list was rebuilt, or one of its rows changed.
class ModuleListObserver {
public:
    virtual ~ModuleListObserver() = default;
    virtual void rowsReset() {}
    virtual void rowChanged(int /*index*/) {}
};

// A window stays responsive only if its events run now and then during the
// work, also while a started program is awaited.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void idle() {}
};

// What the update check and the download-and-install run need from whoever
// drives them: the main window, the command-line tool or a test. The core
// decides what is reported and when, through the reporter of each piece of
// work; the front end only presents it.
class UpdaterFrontEnd : public Notifier,
                        public RunProgress,
                        public ModuleListObserver,
                        public EventPump {
public:
    // The notices of the parts the work calls (the repository's, for one)
    // go through the work's reporter; outside work they are shown.
    void notify(const Notice& notice) final;
    void setReporter(RunReporter* reporter) { m_reporter = reporter; }

    // Appends a line to the message history.
    virtual void SetMensagem(const QString& mensagem) = 0;
    // The same, then the text in the tray balloon.
    virtual void SetMensagem_e_Balloon(const QString& mensagem) = 0;
    // Interactive question with the buttons Yes and No, No the default.
    virtual bool confirm(const QString& question) = 0;
    // Shows an error as the application-wide handler does.
    virtual void reportError(const QString& message) = 0;
    // A notice of interactive work: a message box, or its text.
    virtual void showNotice(const Notice& notice) = 0;

private:
    RunReporter* m_reporter = nullptr;
};

} // namespace core
