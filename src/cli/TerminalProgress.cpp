/*
 * Keeps one progress line on standard error. show overwrites it in place, at most once per 100 ms
 * unless forced, and finish moves past it.
 */
#include "cli/TerminalProgress.h"

#include <unistd.h>

namespace cli {

TerminalProgress::TerminalProgress(QTextStream& stream)
    : m_stream(stream)
    , m_enabled(isatty(STDERR_FILENO) != 0) {
    m_clock.start();
}

void TerminalProgress::show(const QString& text, bool always) {
    if (!m_enabled || (!always && m_shown && m_clock.elapsed() < 100))
        return;
    // Spaces cover what is left of a longer previous text: writing xy after abcdef adds four
    // spaces.
    const qsizetype padding = std::max<qsizetype>(m_width - text.size(), 0);
    m_stream << '\r' << text << QString(padding, QLatin1Char(' ')) << Qt::flush;
    m_width = text.size();
    m_shown = true;
    m_clock.restart();
}

void TerminalProgress::finish() {
    if (m_shown)
        m_stream << '\n' << Qt::flush;
    m_shown = false;
    m_width = 0;
}

} // namespace cli
