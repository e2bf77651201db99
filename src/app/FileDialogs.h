#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace app {

// The file and folder pickers of the program. Tests answer them in advance
// instead of a person; an empty answer means the user cancelled.
class FileDialogs {
public:
    // The save dialog; the default extension is added to a name without one.
    static QString saveFileName(QWidget* owner, const QString& title, const QString& proposedName,
                                const QString& filter, const QString& defaultSuffix);
    // The folder picker "Selecione a Entidade ...", with buttons "OK" and
    // "Cancela"; hidden folders are shown too.
    static QString folder(QWidget* owner);

    // Test seam: while answering, each call takes the next queued answer.
    static void startAnswering(const QStringList& answers);
    static void stopAnswering();
};

} // namespace app
