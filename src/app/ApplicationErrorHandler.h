#pragma once

#include <exception>
#include <functional>

namespace app {

// The application-wide exception handler slot: errors that escape an event
// handler, a timer or a menu command end here. Installing a handler replaces
// the previous one; nothing restores an earlier handler.
class ApplicationErrorHandler {
public:
    using Handler = std::function<void(const std::exception& error)>;

    static void install(Handler handler);
    // Shows the error with the handler in force.
    static void report(const std::exception& error);
};

// The plain fallback box "O seguinte erro ocorreu.\rErro:" + the message.
void showFallbackError(const std::exception& error);

} // namespace app
