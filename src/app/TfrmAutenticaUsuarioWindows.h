#pragma once

#include "core/schedule/NetworkCredentials.h"

#include <QDialog>

class QLineEdit;

namespace app {

// The network user the schedule's service logs on with: its name, with the
// domain when there is one, and its password, stored ciphered in VELT.INI.
// The stored password is never shown; its field holds a mask, and leaving
// the mask saves no new password. Where the service does not use the
// password, a line says so and its field cannot be edited. "&Salvar" saves
// and closes, reporting a failure through the application's error handler
// with the window still open; "Sai&r" closes without saving. In both edits
// Enter and the down arrow move to the next control, the up arrow to the
// previous one.
class TfrmAutenticaUsuarioWindows : public QDialog {
    Q_OBJECT
public:
    // Reads the stored user; throws Error when VELT.INI cannot be read.
    TfrmAutenticaUsuarioWindows(
        const core::InstallationPaths& paths, const QString& cipherKey, QWidget* parent = nullptr,
        core::NetworkCredentials::Password password = core::NetworkCredentials::kServicePassword);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void btnSalvaClick();

    core::NetworkCredentials m_credentials;
    QLineEdit* edUsrRede = nullptr;
    QLineEdit* mkUsrSenhaRede = nullptr;
};

} // namespace app
