#pragma once

#include <QString>

namespace platform {

// A notification of the desktop, for desktops whose panel has no
// notification area for the tray's balloon: the notification service of the
// user's session (org.freedesktop.Notifications on the session bus) shows
// the text. Nothing is shown, and nothing fails or waits, where no such
// service runs.
void showDesktopNotification(const QString& title, const QString& text);

} // namespace platform
