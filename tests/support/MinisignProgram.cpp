/*
 * Runs the minisign found on PATH, feeds it the given bytes on standard input and returns its exit
 * code and output, throwing when no minisign is found.
 */
#include "support/MinisignProgram.h"

#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace testing_support {

CliResult runMinisign(const QStringList& arguments, const QByteArray& input) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    if (program.isEmpty())
        throw std::runtime_error("minisign is missing: run scripts/install-deps --testes");
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    // Closing the write channel sends end-of-file, so minisign stops waiting for more input.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace testing_support
