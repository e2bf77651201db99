#pragma once

#include "app/TerminationSignals.h"

#include <QApplication>
#include <QTranslator>

namespace platform {
class Environment;
}

namespace app {

class TFVELTDownload;

// The application object: the toolkit's own texts in Portuguese, the windows'
// font, hints shown after 800 ms, and every exception that escapes an event
// goes to the application-wide error handler instead of ending the program. A
// request to terminate ends the message loop.
class UpdaterApplication : public QApplication {
    Q_OBJECT
public:
    UpdaterApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The windows are laid out for Tahoma at 11 pixels (8 points at 96 dots
    // per inch). Where the system has no Tahoma, the metric-compatible one of
    // Debian's fonts-wine stands in for it.
    static void useWindowFont();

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

// The updater works in the program folder of an installation of the family,
// beside its VELT.INI. Started anywhere else (a build folder, a download),
// it says where it looked and how to point it at an installation, and the
// program ends before it writes anything there. False then.
bool installationFound(const platform::Environment& environment);

} // namespace app
