#pragma once

#include "core/install/UpdateOptions.h"
#include "core/schedule/ScheduleInstallation.h"

#include <optional>

namespace app {

// The main window as the session asks it: the busy switch around the work,
// the choices its controls hold, and "&Instalar Agendamento" as the start
// of the program asks for it.
class SessionWindow {
public:
    virtual ~SessionWindow() = default;

    // The busy (false) and idle (true) switch of every long operation.
    virtual void HabilitaTela(bool enabled) = 0;
    virtual bool EmUso() const = 0;

    // The choices of the check as the controls hold them; none before the
    // first showing, which loads the settings into the controls.
    virtual std::optional<core::UpdateOptions> shownOptions() const = 0;

    // Installs the schedule of that type as the button does, its type
    // chosen in the selector. Throws Error as the button's handler does.
    virtual void installSchedule(core::ScheduleInstallation type) = 0;
};

} // namespace app
