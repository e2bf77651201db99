#pragma once

#include "core/support/Error.h"

#include <QString>
#include <functional>

namespace testing_support {

// The Portuguese text of the Error the action throws, or "(no error)".
inline QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::Error& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace testing_support
