#pragma once

#include "core/repository/Tdm.h"
#include "core/repository/YearlyDatabaseConnection.h"
#include "core/settings/UpdaterConfig.h"
#include "core/support/Notifier.h"

#include <QTextStream>

namespace platform {
class Environment;
}

namespace cli {

// The repository's messages, one line each on the error stream.
class StreamNotifier : public core::Notifier {
public:
    explicit StreamNotifier(QTextStream& stream)
        : m_stream(stream) {}
    void notify(const core::Notice& notice) override;

private:
    QTextStream& m_stream;
};

// The repository of the installation seen from the program folder, with its
// write errors translated as the window does (the tool never ends on a
// deadlock).
class Repository {
public:
    Repository(const platform::Environment& environment, QTextStream& err);

    core::Tdm& dm() { return m_dm; }

private:
    core::UpdaterConfig m_config;
    StreamNotifier m_notifier;
    core::YearlyDatabaseConnection m_yearly;
    core::Tdm m_dm;
};

// Opens the repository without creating it; the engine's own text comes
// inside a sentence that says what failed.
void openRepository(core::Tdm& dm);

} // namespace cli
