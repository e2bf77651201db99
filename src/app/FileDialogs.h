#pragma once

#include <QString>
#include <QStringList>

class QFileInfo;
class QWidget;

namespace app {

// The file and folder pickers of the program, the toolkit's own in Portuguese
// whatever the desktop. Tests answer them in advance instead of a person; an
// empty answer means the user cancelled.
class FileDialogs {
public:
    // The save dialog; the default extension is added to a name without one.
    static QString saveFileName(QWidget* owner, const QString& title, const QString& proposedName,
                                const QString& filter, const QString& defaultSuffix);
    // The folder picker "Selecione a Entidade ...", with buttons "OK" and
    // "Cancela"; hidden folders are shown too.
    static QString folder(QWidget* owner);

    // The kind of an entry as the pickers show it: "Pasta" for a folder,
    // "Arquivo " and the extension in capitals for a file ("Arquivo TXT"),
    // "Arquivo" for a file without an extension.
    static QString kindOf(const QFileInfo& entry);

    // Test seam: while answering, each call takes the next queued answer.
    static void startAnswering(const QStringList& answers);
    static void stopAnswering();
};

} // namespace app
