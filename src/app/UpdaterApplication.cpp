#include "app/UpdaterApplication.h"

#include "app/ApplicationErrorHandler.h"

#include <QLibraryInfo>
#include <QProxyStyle>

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

} // namespace

UpdaterApplication::UpdaterApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("download"));
    setStyle(new HintStyle);
    if (m_toolkitTexts.load(QStringLiteral("qtbase_pt_BR"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_toolkitTexts);
}

bool UpdaterApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ApplicationErrorHandler::report(error);
        return false;
    }
}

} // namespace app
