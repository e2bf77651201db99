#include "app/ApplicationErrorHandler.h"

#include "app/MessageBoxes.h"
#include "core/support/Error.h"

namespace app {
namespace {

ApplicationErrorHandler::Handler& slot() {
    static ApplicationErrorHandler::Handler handler = showFallbackError;
    return handler;
}

QString messageOf(const std::exception& error) {
    if (const auto* known = dynamic_cast<const core::Error*>(&error))
        return known->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

void ApplicationErrorHandler::install(Handler handler) {
    slot() = std::move(handler);
}

void ApplicationErrorHandler::report(const std::exception& error) {
    slot()(error);
}

void showFallbackError(const std::exception& error) {
    MessageBoxes::plain(QStringLiteral("O seguinte erro ocorreu.\rErro:") + messageOf(error));
}

} // namespace app
