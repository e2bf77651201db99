#include "core/publishing/SevenZipProgram.h"

#include "core/support/Error.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::publishing {

namespace {

const QString kProgram = QStringLiteral("7z");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The line of 7z's messages that says what went wrong: its last one, but
// the rulers and counts of its summary.
QString lastErrorLine(const QByteArray& messages) {
    // Lines made only of dashes, and summary counts such as "Errors: 1", are skipped, so the line
    // reported is the one before them.
    static const QRegularExpression summary(QStringLiteral("^(-+|[A-Za-z ]+: \\d+)$"));
    const QStringList lines = QString::fromLocal8Bit(messages).split(u'\n');
    // The scan runs from the end; an empty result means stderr held nothing but blank and summary
    // lines.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = line->trimmed();
        if (!text.isEmpty() && !summary.match(text).hasMatch())
            return text;
    }
    return {};
}

} // namespace

SevenZipProgram::SevenZipProgram()
    : m_path(QStandardPaths::findExecutable(kProgram)) {
    if (m_path.isEmpty())
        throw Error(QStringLiteral("O programa 7z (pacote p7zip-full) não foi encontrado: "
                                   "nenhuma pasta do PATH (%1) o tem. Nada foi publicado.")
                        .arg(qEnvironmentVariable("PATH")));
    requireTrusted();
}

void SevenZipProgram::requireTrusted() const {
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file passes this check.
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        throw Error(QStringLiteral("O programa 7z (pacote p7zip-full) em %1 não é um arquivo "
                                   "comum. Nada foi publicado.")
                        .arg(shown(m_path)));
    if (const auto reason = platform::untrustedForPrivilegedWork(m_path))
        throw Error(QStringLiteral("O programa 7z em %1 não é confiável: %2. Nada foi publicado.")
                        .arg(shown(m_path), *reason));
}

void SevenZipProgram::pack(const QString& archive, const QString& folder,
                           const QString& member) const {
    // Checked again here because the file at m_path may change between construction and a later
    // pack call.
    requireTrusted();
    QProcess process;
    // -bso0 and -bsp0 silence the output and progress streams, and -sse stops 7z when an input
    // file cannot be opened, so stderr carries only error messages.
    process.setProgram(m_path);
    // -spd: a name is a name, never a wildcard; "--" ends the switches, so
    // a name may begin with "-" or "@".
    process.setArguments({QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-bso0"),
                          QStringLiteral("-bsp0"), QStringLiteral("-sse"), QStringLiteral("-spd"),
                          QStringLiteral("--"), archive, member});
    // member is given as a bare name, so it is found relative to folder and stored in the archive
    // without a path.
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    // Only standard error stays piped, to be read once 7z has exited.
    process.setStandardOutputFile(QProcess::nullDevice());
    // 7z dies with the thread that started it: a publisher that is killed
    // leaves nothing writing into the folder the next run cleans up.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the publisher died before prctl took effect, the death signal would never arrive;
        // checking the parent catches that case and ends the child at once.
        if (::getppid() != parent)
            ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted(-1))
        throw Error(QStringLiteral("Não foi possível executar o programa 7z em %1 para compactar "
                                   "%2: %3.")
                        .arg(shown(m_path), shown(archive), process.errorString()));
    // There is no timeout: packing is waited out however long it takes, and a failure shows in the
    // exit status below.
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return;
    QString reason = lastErrorLine(process.readAllStandardError());
    // With nothing useful on stderr, the reason falls back to the exit code or to the fact that 7z
    // was interrupted.
    if (reason.isEmpty())
        reason = process.exitStatus() == QProcess::NormalExit
                     ? QStringLiteral("o 7z terminou com o código %1").arg(process.exitCode())
                     : QStringLiteral("o 7z foi interrompido");
    throw Error(QStringLiteral("Não foi possível compactar %1: %2.").arg(shown(archive), reason));
}

} // namespace core::publishing
