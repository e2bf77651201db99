#pragma once

#include <QString>

namespace core {

enum class NoticeIcon { None, Information, Warning, Error, Question };

// One message the system shows to the user: caption, icon, text (carriage
// returns are line breaks) and whether the main window owns it.
struct Notice {
    QString caption;
    QString text;
    NoticeIcon icon = NoticeIcon::Information;
    bool owned = false;
};

// How the core shows a message without knowing where it goes: the window
// turns it into a message box, the command-line tool into a line of text,
// tests into a list they check.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const Notice& notice) = 0;
    // The system's exclamation sound, before some error dialogs.
    virtual void beep() {}
};

} // namespace core
