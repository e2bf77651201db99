#include "app/UpdaterApplication.h"

#include "app/ApplicationErrorHandler.h"

namespace app {

UpdaterApplication::UpdaterApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("download"));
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
