#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace core {
struct UpdaterConfig;
}

namespace app {

// The main window's exception handler: shows the translated message as a
// plain box, an information dialog or a box without owner.
void TrataExcecao(const std::exception& error);

// The exception window: never shown, one for the whole program, owned by the
// application object. It exists to own AppException, the handler in force
// once the configuration file has been located.
class TfrmAppException : public QObject {
    Q_OBJECT
public:
    explicit TfrmAppException(QObject* owner);

    // The window that owns the boxes of AppException.
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }
    void AppException(const std::exception& error);

private:
    QPointer<QWidget> m_mainWindow;
};

// The program-wide exception window; nullptr until it is created.
TfrmAppException* frmAppException();
// Creates the exception window when it does not exist yet, and gives it the
// main window.
TfrmAppException* createExceptionWindow(QWidget* mainWindow);

// The implementation's settings that the messages name (the support contact):
// the updater's session hands over the ones it loaded at its start, so that
// no report reads a file; until then, the defaults.
void setUpdaterConfig(const core::UpdaterConfig& config);

// Puts TrataExcecao into the application-wide handler slot.
void installTrataExcecao();
// Creates the exception window when needed and puts its AppException into
// the slot.
void installAppException();
// From now on every location of VELT.INI installs AppException (unless the
// program is lorq_servidor).
void installAppExceptionOnLocate();

} // namespace app
