/*
 * Builds the pieces the repository subcommands share. Repository loads the updater settings, a
 * notifier that writes each notice as a line on the error stream, a yearly database connection and
 * a Tdm. Database errors raised inside Tdm are translated by traduzErroBanco and shown through
 * that notifier. openRepository opens an existing repository and rewraps a failure into one
 * sentence.
 */
#include "cli/RepositoryAccess.h"

#include "core/discovery/VersionProbing.h"
#include "core/errors/RepositoryErrors.h"
#include "core/support/Error.h"
#include "core/support/NoticeText.h"
#include "platform/Environment.h"

namespace cli {

void StreamNotifier::notify(const core::Notice& notice) {
    m_stream << core::noticeLine(notice) << '\n';
    // Flushing here makes each notice appear at once, even when the command later fails or runs
    // for a long time.
    m_stream.flush();
}

// Members are initialised in declaration order: m_config, m_notifier, m_yearly, then m_dm. m_dm is
// given the other three, so moving m_dm earlier in the class would hand it members that are not
// yet built.
Repository::Repository(const platform::Environment& environment, QTextStream& err)
    : m_config(core::UpdaterConfig::load(environment.programFolder()))
    , m_notifier(err)
    , m_yearly(environment, m_config)
    , m_dm({environment, m_notifier, core::VersaoArquivo,
            [this](const QString& message) {
                core::traduzErroBanco(message, m_yearly, m_notifier, {});
            }},
           m_config) {}

void openRepository(core::Tdm& dm) {
    try {
        dm.open();
    } catch (const core::DatabaseError& error) {
        // Only DatabaseError is caught; any other exception from open passes through unchanged.
        throw core::Error(QStringLiteral("O repositório não pôde ser aberto: ") + error.message());
    }
}

} // namespace cli
