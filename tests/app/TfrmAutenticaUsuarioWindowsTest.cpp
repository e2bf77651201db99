/*
 * These tests build the network-user dialog over InstallationPaths from a fresh TestEnvironment
 * for each test. They read and write the stored name and password through core::NetworkCredentials
 * with the same key the form gets, so what the form saves can be checked directly. initTestCase
 * installs an application error handler that collects messages in reported, which lets a failed
 * save be asserted without any dialog. Tests drive the form with real key clicks and button clicks
 * after showing and activating it. The Password::Used forms edit both fields, while the default
 * construction keeps the password field disabled.
 */
#include "app/TfrmAutenticaUsuarioWindows.h"

#include "app/ApplicationErrorHandler.h"
#include "app/UpdaterApplication.h"
#include "core/schedule/NetworkCredentials.h"
#include "core/settings/InstallationPaths.h"
#include "core/support/Error.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <memory>

using app::TfrmAutenticaUsuarioWindows;
using core::NetworkUser;
using Password = core::NetworkCredentials::Password;

namespace {

// One key shared by every form and by credentials(), so stored values written by one side decrypt
// on the other.
const QString kKey = QStringLiteral("k3y!");

} // namespace

class TfrmAutenticaUsuarioWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Called once before any form is built, so every form's layout and size checks in this run
        // use this font.
        app::UpdaterApplication::useWindowFont();
        app::ApplicationErrorHandler::install([this](const std::exception& error) {
            const auto* known = dynamic_cast<const core::Error*>(&error);
            // core::Error messages are taken through message(); any other exception falls back to
            // what() decoded as UTF-8.
            reported << (known ? known->message() : QString::fromUtf8(error.what()));
        });
    }
    void init() {
        // A new environment per test keeps credentials saved by one test from reaching the next;
        // paths is rebuilt from it right after.
        env = std::make_unique<testing_support::TestEnvironment>();
        paths = std::make_unique<core::InstallationPaths>(*env);
        reported.clear();
    }

    void showsTheStoredNameAndOnlyTheMask() {
        credentials().save({QStringLiteral("DOMINIO\\joao"), QStringLiteral("segredo")});
        TfrmAutenticaUsuarioWindows form(*paths, kKey, nullptr, Password::Used);

        QCOMPARE(form.windowTitle(),
                 QStringLiteral("Configuração do usuário de autenticação na rede"));
        QCOMPARE(form.size(), QSize(330, 254));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QVERIFY(text(form, "Label1").endsWith(QStringLiteral(" \"\\\"]:")));
        QCOMPARE(text(form, "Label2"), QStringLiteral("     NOME_DO_DOMINIO\\NOME_DO_USUARIO"));

        QCOMPARE(edit(form, "edUsrRede")->text(), QStringLiteral("DOMINIO\\joao"));
        QLineEdit* password = edit(form, "mkUsrSenhaRede");
        // "segredo" has 7 characters, yet the field shows 8 asterisks, so the mask is fixed and
        // tells nothing of the stored password's length.
        QCOMPARE(password->text(), QStringLiteral("********"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(
            password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
            int('*'));
    }

    void savesWhatWasTypedAndCloses() {
        TfrmAutenticaUsuarioWindows form(*paths, kKey, nullptr, Password::Used);
        show(form);
        // With nothing stored, the password field starts empty rather than masked.
        QCOMPARE(edit(form, "mkUsrSenhaRede")->text(), QString());
        QTest::keyClicks(edit(form, "edUsrRede"), QStringLiteral("  DOMINIO\\maria "));
        QTest::keyClick(edit(form, "edUsrRede"), Qt::Key_Return);
        QTest::keyClicks(edit(form, "mkUsrSenhaRede"), QStringLiteral(" nova senha"));
        button(form, "btnSalva")->click();

        QVERIFY(reported.isEmpty());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        const NetworkUser stored = credentials().stored();
        // The name's surrounding spaces are trimmed on save, while the password " nova senha"
        // keeps its leading space.
        QCOMPARE(stored.name, QStringLiteral("DOMINIO\\maria"));
        QCOMPARE(stored.password, QStringLiteral(" nova senha"));
    }

    void leavingSavesNothing() {
        credentials().save({QStringLiteral("joao"), QStringLiteral("segredo")});
        TfrmAutenticaUsuarioWindows form(*paths, kKey, nullptr, Password::Used);
        show(form);
        edit(form, "edUsrRede")->setText(QStringLiteral("maria"));
        edit(form, "mkUsrSenhaRede")->setText(QStringLiteral("outra"));
        button(form, "btnSair")->click();

        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(credentials().stored().name, QStringLiteral("joao"));
        QCOMPARE(credentials().stored().password, QStringLiteral("segredo"));
    }

    void aFailedSaveIsReportedAndTheWindowStays() {
        TfrmAutenticaUsuarioWindows form(*paths, kKey, nullptr, Password::Used);
        show(form);
        // VELT.INI turned into a folder after the window read it.
        QVERIFY(QDir().mkdir(paths->veltIniPath()));
        edit(form, "edUsrRede")->setText(QStringLiteral("maria"));
        button(form, "btnSalva")->click();

        QCOMPARE(reported.size(), 1);
        QVERIFY(reported.first().contains(QStringLiteral("VELT.INI")));
        QVERIFY(form.isVisible());
    }

    // Here the service never uses the password: the window says so, and its
    // field, with the mask of a password stored elsewhere, cannot be edited.
    void withoutAPasswordInUseOnlyTheNameIsSaved() {
        credentials().save({QStringLiteral("joao"), QStringLiteral("segredo")});
        // The default construction gives the case where the password is not used, and the field is
        // disabled and masked.
        TfrmAutenticaUsuarioWindows form(*paths, kKey);
        show(form);
        QLineEdit* password = edit(form, "mkUsrSenhaRede");
        QCOMPARE(password->text(), QStringLiteral("********"));
        QVERIFY(!password->isEnabled());
        QLabel* note = form.findChild<QLabel*>(QStringLiteral("Label7"));
        QVERIFY(note);
        QCOMPARE(note->text(),
                 QStringLiteral("Neste sistema o serviço não usa a senha, só a conta local."));
        // The note's preferred width fits inside its actual width, so the text is not clipped.
        QVERIFY(note->sizeHint().width() <= note->width());

        QTest::keyClicks(edit(form, "edUsrRede"), QStringLiteral(" maria"));
        QTest::keyClick(edit(form, "edUsrRede"), Qt::Key_Return);
        // With the password field disabled, Return in the name moves focus straight to the save
        // button.
        QCOMPARE(QApplication::focusWidget(), button(form, "btnSalva"));
        password->setText(QStringLiteral("nova"));
        button(form, "btnSalva")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The typed " maria" is appended to the stored "joao", giving "joao maria"; the password
        // set on the disabled field is ignored, so "segredo" stays.
        QCOMPARE(credentials().stored().name, QStringLiteral("joao maria"));
        QCOMPARE(credentials().stored().password, QStringLiteral("segredo"));
    }

    void arrowsAndEnterMoveBetweenTheControls() {
        TfrmAutenticaUsuarioWindows form(*paths, kKey, nullptr, Password::Used);
        show(form);
        QLineEdit* user = edit(form, "edUsrRede");
        QLineEdit* password = edit(form, "mkUsrSenhaRede");
        // Each row sets focus on from, presses key, and expects focus on to; the last two rows
        // show Return and Down in the password field both reach the save button.
        const struct {
            QWidget* from;
            Qt::Key key;
            QWidget* to;
        } moves[] = {
            {user, Qt::Key_Down, password},
            {password, Qt::Key_Up, user},
            {user, Qt::Key_Enter, password},
            {password, Qt::Key_Return, button(form, "btnSalva")},
            {password, Qt::Key_Down, button(form, "btnSalva")},
        };
        for (const auto& move : moves) {
            move.from->setFocus();
            QTest::keyClick(move.from, move.key);
            QCOMPARE(QApplication::focusWidget(), move.to);
        }
        // Enter in the password moved on without saving.
        QVERIFY(form.isVisible());
        // The fresh environment stored no name, so an empty name proves no save happened.
        QCOMPARE(credentials().stored().name, QString());
    }

private:
    // As a Windows workstation that shares VELT.INI keeps them.
    core::NetworkCredentials credentials() const { return {*paths, kKey, Password::Used}; }

    static void show(QWidget& form) {
        form.show();
        // Activation is waited for so that key clicks land on focused widgets.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    static QLineEdit* edit(const QWidget& form, const char* name) {
        return form.findChild<QLineEdit*>(QLatin1String(name));
    }
    static QPushButton* button(const QWidget& form, const char* name) {
        return form.findChild<QPushButton*>(QLatin1String(name));
    }
    static QString text(const QWidget& form, const char* name) {
        return form.findChild<QLabel*>(QLatin1String(name))->text();
    }

    std::unique_ptr<testing_support::TestEnvironment> env;
    std::unique_ptr<core::InstallationPaths> paths;
    QStringList reported;
};

QTEST_MAIN(TfrmAutenticaUsuarioWindowsTest)
#include "TfrmAutenticaUsuarioWindowsTest.moc"
