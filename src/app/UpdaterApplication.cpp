#include "app/UpdaterApplication.h"

#include "app/ApplicationErrorHandler.h"
#include "app/TFVELTDownload.h"
#include "core/support/ProgramLocale.h"

#include <QFontDatabase>
#include <QProxyStyle>
#include <QSessionManager>

namespace app {
namespace {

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
    if (core::loadToolkitTexts(m_toolkitTexts))
        installTranslator(&m_toolkitTexts);
    connect(&m_termination, &TerminationSignals::requested, this, endMessageLoop);
}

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
    font.setPixelSize(11);
    setFont(font);
}

void endProgramWith(TFVELTDownload& window, const TerminationSignals& termination) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &TFVELTDownload::applicationEndRequested, qApp, endMessageLoop,
                     Qt::QueuedConnection);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.FormDestroy(); });
    QObject::connect(&termination, &TerminationSignals::requested, &window, [&window] {
        window.FormDestroy();
        endMessageLoop();
    });
}

} // namespace app
