/*
 * Sends each report to the front end: the interactive reporter shows error reports, notice boxes
 * and a confirmation question, while the unattended one writes every text to the history and
 * balloon and brackets its work with separators at begins, end and goOn.
 */
#include "core/install/RunReporter.h"

#include "core/install/UpdaterFrontEnd.h"
#include "core/settings/MessageHistory.h"

namespace core {

void InteractiveReporter::failure(const QString& text) {
    m_frontEnd.reportError(text);
}

void InteractiveReporter::end(const QString& text, NoticeIcon icon) {
    m_frontEnd.showNotice({QStringLiteral("Atenção"), text, icon, true});
}

void InteractiveReporter::notice(const Notice& notice) {
    m_frontEnd.showNotice(notice);
}

// The found text is unused here; the user's answer alone decides.
bool InteractiveReporter::goOn(const QString&, const QString& question) {
    return m_frontEnd.confirm(question);
}

void UnattendedReporter::begins(const QString& text) {
    separator();
    m_frontEnd.SetMensagem_e_Balloon(text);
}

void UnattendedReporter::step(const QString& text) {
    m_frontEnd.SetMensagem_e_Balloon(text);
}

void UnattendedReporter::failure(const QString& text) {
    m_frontEnd.SetMensagem_e_Balloon(text);
}

void UnattendedReporter::end(const QString& text, NoticeIcon) {
    m_frontEnd.SetMensagem_e_Balloon(text);
    separator();
}

void UnattendedReporter::notice(const Notice& notice) {
    m_frontEnd.SetMensagem_e_Balloon(notice.text);
}

// Nobody can answer: the found text is logged, the section is closed, and the run always goes on.
bool UnattendedReporter::goOn(const QString& found, const QString&) {
    m_frontEnd.SetMensagem_e_Balloon(found);
    separator();
    return true;
}

void UnattendedReporter::separator() {
    m_frontEnd.SetMensagem(MessageHistory::separator());
}

} // namespace core
