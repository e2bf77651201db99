#pragma once

#include <QApplication>

namespace app {

// The application object: every exception that
// escapes an event goes to the application-wide error handler instead of
// ending the program.
class UpdaterApplication : public QApplication {
    Q_OBJECT
public:
    UpdaterApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace app
