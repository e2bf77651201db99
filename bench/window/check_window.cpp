// The main window's update check as bench/window/run.sh times it: the window
// opened offscreen on a program folder, "Verificar Atualizações" clicked,
// and the time until the result box shows, in nanoseconds, on standard
// output. The box's text goes to standard error; a question is answered No,
// so that nothing is downloaded.
//
//   bench_window_check PASTA_PROGRAMA

#include "app/TFVELTDownload.h"
#include "app/UpdaterApplication.h"
#include "app/UpdaterSession.h"
#include "platform/Autostart.h"
#include "platform/Environment.h"
#include "platform/RegistryStore.h"
#include "platform/ServiceControl.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

// Answers every message box once it shows; the first one after the click is
// the check's result.
class BoxAnswerer : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                if (timing && !result) {
                    result = clock.nsecsElapsed();
                    text = box->text();
                }
                QTimer::singleShot(0, box, [box] { answerNo(box); });
            }
        }
        return false;
    }

    bool timing = false;
    QElapsedTimer clock;
    std::optional<qint64> result;
    QString text;

private:
    static void answerNo(QMessageBox* box) {
        const QList<QAbstractButton*> buttons = box->buttons();
        for (QAbstractButton* button : buttons) {
            if (box->buttonRole(button) == QMessageBox::NoRole)
                return button->click();
        }
        if (!buttons.isEmpty())
            buttons.first()->click();
    }
};

} // namespace

int main(int argc, char* argv[]) {
    app::UpdaterApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("uso: bench_window_check PASTA_PROGRAMA\n", stderr);
        return 2;
    }
    const QString folder = platform::withTrailingSeparator(arguments.at(1));
    const auto system = platform::createSystemEnvironment();
    platform::OverriddenEnvironment environment(*system);
    environment.setProgramFolder(folder);
    environment.setProgramFilePath(folder + QStringLiteral("download"));
    const auto registry = platform::createSystemRegistry();
    const auto autostart = platform::createSystemAutostart();
    const auto services = platform::createSystemServiceControl();

    BoxAnswerer answerer;
    application.installEventFilter(&answerer);
    app::UpdaterSession session({environment, *registry, *autostart, *services},
                                {environment.programFilePath()});
    app::TFVELTDownload window(session);
    window.show();
    // The window's first painting and whatever its start asks are not timed.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    auto* button = window.findChild<QPushButton*>(QStringLiteral("BTNVERIFICA"));
    answerer.timing = true;
    answerer.clock.start();
    button->click();
    if (!answerer.result) {
        std::fputs("a verificação terminou sem caixa de mensagem\n", stderr);
        return 1;
    }
    std::fprintf(stderr, "%s\n", qPrintable(answerer.text));
    std::printf("%lld\n", static_cast<long long>(*answerer.result));
    return 0;
}
