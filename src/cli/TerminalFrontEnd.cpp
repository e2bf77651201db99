#include "cli/TerminalFrontEnd.h"

#include "core/support/Error.h"
#include "core/transfer/TdmDownload.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace cli {

TerminalFrontEnd::TerminalFrontEnd(QTextStream& out, QTextStream& err)
    : m_out(out)
    , m_err(err)
    , m_line(err) {}

namespace {

// A box's text as one line: its lines joined, blank ones left out, without
// the wording of download windows that a terminal never shows.
QString oneLine(const QString& text) {
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return core::withoutDownloadWindowWording(text)
        .split(lineBreaks, Qt::SkipEmptyParts)
        .join(u' ');
}

} // namespace

// One line for each box the window would show: its caption, then its text.
void TerminalFrontEnd::showNotice(const core::Notice& notice) {
    m_line.finish();
    m_err << notice.caption << QStringLiteral(": ") << oneLine(notice.text) << '\n' << Qt::flush;
}

// A message with line breaks is several history lines; each is printed once.
void TerminalFrontEnd::SetMensagem(const QString& mensagem) {
    m_line.finish();
    const qsizetype before = m_history.lines().size();
    m_history.add(core::withoutDownloadWindowWording(mensagem));
    for (qsizetype i = before; i < m_history.lines().size(); ++i)
        m_out << m_history.lines().at(i) << '\n';
    m_out.flush();
}

void TerminalFrontEnd::SetMensagem_e_Balloon(const QString& mensagem) {
    SetMensagem(mensagem);
}

bool TerminalFrontEnd::confirm(const QString&) {
    return false;
}

void TerminalFrontEnd::reportError(const QString& message) {
    showNotice({QStringLiteral("Erro"), message, core::NoticeIcon::Error, false});
}

void TerminalFrontEnd::setCurrentItem(const QString& text, bool visible) {
    if (visible && !text.isEmpty())
        m_line.show(text, true);
}

core::ExtractionCallbacks TerminalFrontEnd::extractionProgress() {
    core::ExtractionCallbacks callbacks;
    callbacks.opened = [this](qint64 total) {
        m_extractionTotal = total;
    };
    callbacks.progress = [this](const QString& name, qint64 archivePosition, qint64) {
        const qint64 percent =
            m_extractionTotal > 0 ? archivePosition * 100 / m_extractionTotal : 100;
        m_line.show(QStringLiteral("Descompactando %1: %2%").arg(name).arg(percent));
    };
    return callbacks;
}

void TerminalFrontEnd::resetExtractionProgress() {
    m_line.finish();
    m_extractionTotal = 0;
}

} // namespace cli
