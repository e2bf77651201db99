/*
 * Registers the "descompacta" subcommand, which unpacks an archive into a folder with
 * core::extractArchive while redrawing a percentage on one line. The opened callback gives
 * ProgressLine the total before any progress callback arrives, and each progress callback passes
 * the archive position reached. finish runs on both the success and the failure path, so the line
 * is ended before an error leaves the function.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "core/install/ArchiveExtraction.h"

#include <QFileInfo>

namespace cli {
namespace {

// One terminal line that shows how much of the archive has been unpacked.
class ProgressLine {
public:
    ProgressLine(QTextStream& out, const QString& archive)
        : m_out(out)
        , m_prefix(QStringLiteral("\rDescompactando %1: ").arg(QFileInfo(archive).fileName())) {}

    void setTotal(qint64 total) { m_total = total; }
    void show(qint64 position) {
        // Whole percent of the total: position 512 of 2048 gives 25. A zero total, with nothing to
        // unpack, shows 100.
        const int percent = m_total > 0 ? static_cast<int>(position * 100 / m_total) : 100;
        // Redraws only when the whole percent changes, so an archive gets at most about 101
        // writes.
        if (percent == m_shown)
            return;
        m_shown = percent;
        m_out << m_prefix << percent << '%';
        m_out.flush();
    }
    // Ends the line, whether the unpacking went to the end or not.
    void finish(bool complete) {
        if (complete)
            show(m_total);
        // m_shown stays -1 until something was drawn, so a failure before any progress prints no
        // empty line.
        if (m_shown >= 0)
            m_out << '\n';
        m_out.flush();
    }

private:
    QTextStream& m_out;
    QString m_prefix;
    qint64 m_total = 0;
    int m_shown = -1;
};

int runDescompacta(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const QStringList positionals = arguments.positionals(2);
    ProgressLine line(invocation.out, positionals.at(0));
    core::ExtractionCallbacks callbacks;
    callbacks.opened = [&line](qint64 total) {
        line.setTotal(total);
    };
    callbacks.progress = [&line](const QString&, qint64 archivePosition, qint64) {
        line.show(archivePosition);
    };
    try {
        core::extractArchive(positionals.at(0), positionals.at(1), callbacks);
    } catch (const core::Error&) {
        line.finish(false);
        throw;
    }
    line.finish(true);
    return 0;
}

const CommandRegistration descompacta{
    {QStringLiteral("descompacta"), QStringLiteral("ARQUIVO PASTA"), runDescompacta}};

} // namespace
} // namespace cli
