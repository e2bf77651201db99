/*
 * Shows every message box of the program as one modal QMessageBox or, while a test records, keeps
 * the request and answers it without showing anything. The recorder is one process-wide object
 * that startRecording and stopRecording replace whole. show checks it first, so recording must
 * start before the code under test asks. attention, plain and confirm only fill a BoxRequest and
 * pass it to show.
 */
#include "app/MessageBoxes.h"

#include "core/errors/ErrorTranslation.h"

#include <QMessageBox>

namespace app {
namespace {

// Recording state: whether boxes are kept, the answer yes/no boxes get, and the kept requests in
// the order they came.
struct Recorder {
    bool active = false;
    bool answerYes = false;
    QList<BoxRequest> shown;
};

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

// Maps the box icons onto Qt's; None gives no icon.
QMessageBox::Icon toQt(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The system writes line breaks as carriage returns, alone or before a line feed.
QString displayText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

bool MessageBoxes::show(const BoxRequest& request) {
    // A recorded yes/no box gets the set answer, and any other box gives false, as a shown OK box
    // does.
    if (recorder().active) {
        recorder().shown.append(request);
        return request.yesNo && recorder().answerYes;
    }
    QMessageBox box(toQt(request.icon), request.caption, displayText(request.text),
                    QMessageBox::NoButton, request.owner);
    // Plain text, so that a message holding angle brackets is not read as markup.
    box.setTextFormat(Qt::PlainText);
    if (request.yesNo) {
        box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        if (request.defaultNo)
            box.setDefaultButton(no);
    } else {
        box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    }
    box.exec();
    // Only a click on the Yes button of a yes/no box gives true. An OK box always gives false.
    return request.yesNo && box.buttonRole(box.clickedButton()) == QMessageBox::YesRole;
}

void MessageBoxes::attention(QWidget* owner, const QString& text, BoxIcon icon) {
    show({owner, QStringLiteral("Atenção"), text, icon, false, false});
}

void MessageBoxes::plain(const QString& text) {
    show({nullptr, QString::fromUtf8(core::kPlainBoxCaption), text, BoxIcon::None, false, false});
}

bool MessageBoxes::confirm(QWidget* owner, const QString& text) {
    return show({owner, QStringLiteral("Atenção"), text, BoxIcon::Question, true, true});
}

void MessageBoxes::startRecording(bool answerYes) {
    // Replacing the whole recorder also drops any requests an earlier recording kept.
    recorder() = Recorder{true, answerYes, {}};
}

void MessageBoxes::setAnswer(bool yes) {
    recorder().answerYes = yes;
}

// Hands over the kept requests and leaves the list empty, so each call returns only the boxes
// shown since the previous call.
QList<BoxRequest> MessageBoxes::takeRecorded() {
    return std::exchange(recorder().shown, {});
}

void MessageBoxes::stopRecording() {
    recorder() = Recorder{};
}

} // namespace app
