/*
 * Builds the fixed-size network-user dialog from absolutely placed widgets. The constructor loads
 * NetworkCredentials from the installation paths and cipher key, then fills both edits from what
 * shown() returns. Saving passes the two edit texts to the credentials object and then accepts.
 * Because the slot is wrapped by reportingErrors, an exception from save never reaches accept, and
 * the dialog stays open. An event filter on both edits turns Enter, Return and the arrow keys into
 * focus moves.
 */
#include "app/TfrmAutenticaUsuarioWindows.h"

#include "app/ApplicationErrorHandler.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace app {
namespace {

// A label's height is its line count times kLineHeight; a two-line label is 32 px high.
constexpr int kLineHeight = 16;
constexpr int kEditHeight = 21;
constexpr int kButtonHeight = 25;

// The form's controls sit at fixed places, as the window has a fixed size.
template <typename Widget>
Widget* place(Widget* widget, const char* name, QWidget* parent, int x, int y, int width,
              int height) {
    // Sets the name, parent and geometry in one call and returns the widget with its own type, so
    // callers can keep configuring it.
    widget->setObjectName(QLatin1String(name));
    widget->setParent(parent);
    widget->setGeometry(x, y, width, height);
    return widget;
}

QLabel* label(const char* name, const QString& caption, QWidget* parent, int x, int y, int width,
              int lines = 1) {
    return place(new QLabel(caption), name, parent, x, y, width, lines * kLineHeight);
}

} // namespace

TfrmAutenticaUsuarioWindows::TfrmAutenticaUsuarioWindows(
    const core::InstallationPaths& paths, const QString& cipherKey, QWidget* parent,
    core::NetworkCredentials::Password password)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_credentials(paths, cipherKey, password) {
    // The edits are created in setupUi, so this must run before they are filled from the stored
    // credentials.
    setupUi();
    const core::NetworkUser shown = m_credentials.shown();
    edUsrRede->setText(shown.name);
    mkUsrSenhaRede->setText(shown.password);
}

void TfrmAutenticaUsuarioWindows::setupUi() {
    setObjectName(QStringLiteral("frmAutenticaUsuarioWindows"));
    setWindowTitle(QStringLiteral("Configuração do usuário de autenticação na rede"));
    setFixedSize(330, 254);
    // Centres the window in the available area of its screen; the size is fixed just before, so
    // rect() is final.
    move(screen()->availableGeometry().center() - rect().center());

    label("Label1",
          QStringLiteral("Nome de Usuário na Rede [Se existir Domínio na\n"
                         "rede, informar antes o Domínio e separar com barra \"\\\"]:"),
          this, 8, 8, 314, 2);
    auto* examples = place(new QFrame, "Panel1", this, 8, 44, 314, 72);
    examples->setFrameShape(QFrame::Panel);
    examples->setFrameShadow(QFrame::Sunken);
    label("Label3", QStringLiteral(" Exemplos:"), examples, 4, 4, 306);
    label("Label2", QStringLiteral("     NOME_DO_DOMINIO\\NOME_DO_USUARIO"), examples, 4, 20, 306);
    label("Label6", QStringLiteral("   ou"), examples, 4, 36, 306);
    label("Label5", QStringLiteral("     NOME_DO_USUARIO"), examples, 4, 52, 306);

    edUsrRede = place(new QLineEdit, "edUsrRede", this, 8, 122, 314, kEditHeight);
    label("Label4", QStringLiteral("Senha do Usuário na Rede:"), this, 8, 153, 314);
    mkUsrSenhaRede = place(new QLineEdit, "mkUsrSenhaRede", this, 8, 171, 314, kEditHeight);
    mkUsrSenhaRede->setEchoMode(QLineEdit::Password);
    mkUsrSenhaRede->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Only these two edits are watched; eventFilter checks against the same pointers.
    for (QLineEdit* edit : {edUsrRede, mkUsrSenhaRede})
        edit->installEventFilter(this);
    // When the service does not use the password, an extra note is placed above the buttons, and
    // the password field is disabled.
    if (!m_credentials.passwordUsed()) {
        label("Label7",
              QStringLiteral("Neste sistema o serviço não usa a senha, só a conta local."), this, 8,
              196, 314);
        mkUsrSenhaRede->setEnabled(false);
    }

    auto* btnSalva = place(new QPushButton(QStringLiteral("&Salvar")), "btnSalva", this, 162, 221,
                           76, kButtonHeight);
    auto* btnSair = place(new QPushButton(QStringLiteral("Sai&r")), "btnSair", this, 246, 221, 76,
                          kButtonHeight);
    // If save throws, the wrapper reports the error, and accept in btnSalvaClick is skipped.
    connect(btnSalva, &QPushButton::clicked, this, reportingErrors([this] { btnSalvaClick(); }));
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAutenticaUsuarioWindows::btnSalvaClick() {
    // Both texts are handed over as they are; any handling of the password mask happens inside
    // save.
    m_credentials.save({edUsrRede->text(), mkUsrSenhaRede->text()});
    accept();
}

bool TfrmAutenticaUsuarioWindows::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the two watched edits are handled; everything else goes to the base
    // filter.
    if (event->type() == QEvent::KeyPress && (watched == edUsrRede || watched == mkUsrSenhaRede)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            focusNextChild();
            // Returning true consumes the key, so the edit never sees Enter or the arrow that
            // moved focus.
            return true;
        case Qt::Key_Up:
            focusPreviousChild();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace app
