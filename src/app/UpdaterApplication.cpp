/*
 * Builds the program's application object: its name, a style that changes only the tooltip delay,
 * the program locale, the window font and the toolkit translations, with a request to terminate
 * ending the message loop. notify turns any std::exception escaping an event handler into a report
 * instead of an ended program. Two free functions serve main: endProgramWith ties the main
 * window's end signals, the session end and termination to ending the loop, and installationFound
 * checks the program folder for VELT.INI before anything runs.
 */
#include "app/UpdaterApplication.h"

#include "app/ApplicationErrorHandler.h"
#include "app/MessageBoxes.h"
#include "app/TFVELTDownload.h"
#include "core/settings/InstallationPaths.h"
#include "core/support/FileNames.h"
#include "core/support/ProgramLocale.h"
#include "platform/Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QSessionManager>

namespace app {
namespace {

// Only the tooltip wake-up delay, in milliseconds, differs from the wrapped style; every other
// hint goes to QProxyStyle unchanged.
class HintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 800;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

const QString kWindowFontFamily = QStringLiteral("Tahoma");
// Registered only when the system lacks the family; the results of addApplicationFont are not
// checked, so a missing file leaves the usual font matching to pick a substitute.
const QStringList kStandInFontFiles = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
                                       QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")};

// exit, not quit: quit closes every window first, which would run the close
// step (saving the settings, the tray balloon) on the way out.
void endMessageLoop() {
    QCoreApplication::exit(0);
}

} // namespace

UpdaterApplication::UpdaterApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("download"));
    setStyle(new HintStyle);
    core::useProgramLocale();
    useWindowFont();
    // The translator is installed only when loading succeeded; it is a member so it lives as long
    // as the application.
    if (core::loadToolkitTexts(m_toolkitTexts))
        installTranslator(&m_toolkitTexts);
    connect(&m_termination, &TerminationSignals::requested, this, endMessageLoop);
}

// Only exceptions derived from std::exception are caught; the event then counts as not handled
// (false) and the loop keeps running.
bool UpdaterApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
        return false;
    }
}

void UpdaterApplication::useWindowFont() {
    if (!QFontDatabase::hasFamily(kWindowFontFamily)) {
        for (const QString& file : kStandInFontFiles)
            QFontDatabase::addApplicationFont(file);
    }
    QFont font(kWindowFontFamily);
    // A pixel size, not a point size, so the laid-out windows keep their size whatever the
    // screen's dots per inch.
    font.setPixelSize(11);
    setFont(font);
}

void endProgramWith(TFVELTDownload& window, const TerminationSignals& termination) {
    // Without this, closing or hiding the last window (going to the tray) would quit by itself;
    // here the loop ends only through the connections below.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Queued, so the loop ends after the slot that emitted the request has returned.
    QObject::connect(&window, &TFVELTDownload::applicationEndRequested, qApp, endMessageLoop,
                     Qt::QueuedConnection);
    // At session end the window only runs its destruction step; the loop is not ended here.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.FormDestroy(); });
    // The window is the context object, so this connection goes with the window; the destruction
    // step runs before the loop is told to end.
    QObject::connect(&termination, &TerminationSignals::requested, &window, [&window] {
        window.FormDestroy();
        endMessageLoop();
    });
}

bool installationFound(const platform::Environment& environment) {
    const QString folder = environment.programFolder();
    const QString veltIni = QLatin1String(core::InstallationPaths::kVeltIni);
    // pathIgnoringCase lets the file match with any letter case, as on a case-insensitive file
    // system.
    if (QFileInfo(core::pathIgnoringCase(folder, veltIni)).isFile())
        return true;
    MessageBoxes::attention(
        nullptr,
        QStringLiteral("O arquivo %1 não foi encontrado na pasta do atualizador, %2.\r\r"
                       "O atualizador trabalha na pasta do programa de uma instalação do VELT, "
                       "ao lado do %1: copie para ela os programas download e atualizador e "
                       "abra-o de lá.")
            .arg(veltIni, QDir::toNativeSeparators(folder)),
        BoxIcon::Warning);
    return false;
}

} // namespace app
