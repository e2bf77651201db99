#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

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

// Wraps a handler so that an error it raises is reported by the handler in
// force instead of travelling through the toolkit: every slot of a window is
// connected through it.
template <typename Function>
auto reportingErrors(Function function) {
    return [function](auto&&... arguments) {
        try {
            // Signals may carry more arguments than the handler takes.
            if constexpr (std::is_invocable_v<Function, decltype(arguments)...>)
                function(std::forward<decltype(arguments)>(arguments)...);
            else
                function();
        } catch (const std::exception& error) {
            ApplicationErrorHandler::report(error);
        }
    };
}

} // namespace app
