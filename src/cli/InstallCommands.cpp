/*
 * Implements descompacta, which extracts an archive into a folder through extractArchive. A
 * percentage is drawn with TerminalProgress on the error stream as the extraction callbacks report
 * the reader's position in the archive. The opened callback supplies the archive size, and the
 * progress callback uses it as the denominator.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/TerminalProgress.h"
#include "core/archive/ArchiveExtraction.h"

#include <QFileInfo>

namespace cli {
namespace {

// The progress goes to a terminal only, as the transfers' does: standard
// output stays free for the results of scripts.
int runDescompacta(Invocation& invocation) {
    Arguments arguments(invocation.arguments);
    const QStringList positionals = arguments.positionals(2);
    const QString label =
        QStringLiteral("Descompactando %1: ").arg(QFileInfo(positionals.at(0)).fileName());
    TerminalProgress line(invocation.err);
    qint64 total = 0;
    core::ExtractionCallbacks callbacks;
    callbacks.opened = [&total](qint64 size) {
        total = size;
    };
    callbacks.progress = [&](const QString&, qint64 archivePosition, qint64) {
        // For example, at 3 MiB read of a 12 MiB archive this gives 25; a size of zero would
        // divide by zero, so it shows 100 instead.
        const qint64 percent = total > 0 ? archivePosition * 100 / total : 100;
        line.show(label + QString::number(percent) + QLatin1Char('%'));
    };
    try {
        core::extractArchive(positionals.at(0), positionals.at(1), callbacks);
    } catch (const core::Error&) {
        line.finish();
        throw;
    }
    // After a successful extraction a final 100% is drawn, even if the last callback reported
    // less.
    line.show(label + QStringLiteral("100%"), true);
    line.finish();
    return 0;
}

const CommandRegistration descompacta{
    {QStringLiteral("descompacta"), QStringLiteral("ARQUIVO PASTA"),
     QStringLiteral("Descompacta um arquivo 7z (ou um autoextraível 7z) na pasta, substituindo "
                    "os arquivos; o progresso vai para o terminal."),
     QStringLiteral("atualizador descompacta contabil.zip /velt/EXE"), runDescompacta}};

} // namespace
} // namespace cli
