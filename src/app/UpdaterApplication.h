#pragma once

#include "app/TerminationSignals.h"

#include <QApplication>
#include <QTranslator>

namespace app {

class TFVELTDownload;

// The application object: the toolkit's own texts in Portuguese, hints shown
// after 800 ms, and every exception that escapes an event goes to the
// application-wide error handler instead of ending the program. A request to
// terminate ends the message loop.
class UpdaterApplication : public QApplication {
    Q_OBJECT
public:
    UpdaterApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    const TerminationSignals& termination() const { return m_termination; }

private:
    QTranslator m_toolkitTexts;
    TerminationSignals m_termination;
};

// How the program ends with its main window. "Fechar", the close box and
// "&Finalizar" end the message loop without closing the window once more, so
// "&Finalizar" never runs the close step. The end of the session and a
// request to terminate run the window's destruction step at once (it runs
// only once), then the loop ends.
void endProgramWith(TFVELTDownload& window, const TerminationSignals& termination);

} // namespace app
