#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace app {

enum class BoxIcon { None, Information, Warning, Error, Question };

// One message box as the system asks for it. Texts may hold carriage returns
// as line breaks.
struct BoxRequest {
    QWidget* owner = nullptr; // nullptr: a box without owner
    QString caption;
    QString text;
    BoxIcon icon = BoxIcon::Information;
    bool yesNo = false;     // Yes and No buttons instead of OK
    bool defaultNo = false; // No is the default button
};

// Every message box of the program goes through here, so that tests can
// answer and inspect them instead of a person.
class MessageBoxes {
public:
    // Shows the box modally; true when a yes/no box was answered Yes.
    static bool show(const BoxRequest& request);

    // Caption "Atenção", the most common box of the system.
    static void attention(QWidget* owner, const QString& text, BoxIcon icon = BoxIcon::Information);
    // The plain box: the application title as caption and an OK button.
    static void plain(const QString& text);
    // Asks under "Atenção" with Yes and No, No as the default.
    static bool confirm(QWidget* owner, const QString& text);

    // Test seam: while recording, boxes are not shown but kept, and yes/no
    // boxes take the answer set here.
    static void startRecording(bool answerYes = false);
    static void setAnswer(bool yes);
    static QList<BoxRequest> takeRecorded();
    static void stopRecording();
};

} // namespace app
