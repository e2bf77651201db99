#pragma once

#include <QString>
#include <memory>

namespace platform {

// The updater started at the logon of every user of the machine: the
// schedule "Aplicação". Windows reads the value Download_VELT8 of the
// machine's Run key. Linux desktops read the machine's XDG autostart entries,
// .desktop files in /etc/xdg/autostart; each program has an entry of its
// own there, named after its path, so that two installations on one machine
// neither see nor remove each other's.
class Autostart {
public:
    struct Change {
        enum class Status {
            Done,
            // The program's path holds what an entry cannot carry safely: a
            // control character, a percent sign (the desktops read field
            // codes in it) or a name that is not valid UTF-8.
            UnsafeName,
            // The folder, or one above it, may be changed by a user other
            // than the superuser and this process's own.
            UnsafeFolder,
            // A link, a folder or anything else that is not a regular file
            // stands at the entry's name; it is left as it is.
            NotRegularFile,
            Failed,
        };
        Status status = Status::Done;
        int systemError = 0; // with Failed: the system's error code (errno)
    };

    virtual ~Autostart() = default;

    // The entry of program, as messages name it.
    virtual QString entryOf(const QString& program) const = 0;
    // Whether the entry of program is there and starts that program.
    virtual bool starts(const QString& program) const = 0;
    // Writes the entry of program; one that starts it already is kept.
    virtual Change add(const QString& program) = 0;
    // Removes the entry of program; one that is not there is removed already.
    virtual Change remove(const QString& program) = 0;
};

// When set, the folder it names takes the place of the machine's autostart
// folder (tests, and systems with another layout).
inline constexpr const char* kAutostartFolderVariable = "VELT_AUTOSTART";

// The machine's autostart entries.
std::unique_ptr<Autostart> createSystemAutostart();

// Entries in the given folder (also used by tests).
std::unique_ptr<Autostart> createFolderAutostart(const QString& folder);

} // namespace platform
