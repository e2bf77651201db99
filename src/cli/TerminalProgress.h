#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

namespace cli {

// A progress text redrawn in place on one line, only when standard error is
// a terminal and a few times a second.
class TerminalProgress {
public:
    explicit TerminalProgress(QTextStream& stream);

    void show(const QString& text, bool always = false);
    // Ends the line when something was shown.
    void finish();

private:
    QTextStream& m_stream;
    bool m_enabled;
    bool m_shown = false;
    qsizetype m_width = 0;
    QElapsedTimer m_clock;
};

} // namespace cli
