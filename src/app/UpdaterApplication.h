#pragma once

#include <QApplication>
#include <QTranslator>

namespace app {

// The application object: the toolkit's own texts in Portuguese, hints shown
// after 800 ms, and every exception that escapes an event goes to the
// application-wide error handler instead of ending the program.
class UpdaterApplication : public QApplication {
    Q_OBJECT
public:
    UpdaterApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator m_toolkitTexts;
};

} // namespace app
