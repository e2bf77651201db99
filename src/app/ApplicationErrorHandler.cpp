#include "app/ApplicationErrorHandler.h"

#include "app/ExceptionHandlers.h"

namespace app {
namespace {

ApplicationErrorHandler::Handler& slot() {
    // Until the main window installs its own: the same translation.
    static ApplicationErrorHandler::Handler handler = TrataExcecao;
    return handler;
}

} // namespace

void ApplicationErrorHandler::install(Handler handler) {
    slot() = std::move(handler);
}

void ApplicationErrorHandler::report(const std::exception& error) {
    slot()(error);
}

} // namespace app
