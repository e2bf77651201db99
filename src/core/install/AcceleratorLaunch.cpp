#include "core/install/AcceleratorLaunch.h"

#include "core/install/ProcessControl.h"
#include "core/install/RemoteArchiveName.h"
#include "core/install/UpdateWork.h"
#include "core/transfer/AcceleratorCommand.h"
#include "platform/AnsiCodePage.h"
#include "platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

namespace core {
namespace {

// The last line a program wrote to its errors: its own cause, after any
// progress it wrote before. UTF-8 where valid, as ours writes; a Windows
// program writes its code page.
QString lastLineOf(const QByteArray& errors) {
    const QString text =
        errors.isValidUtf8() ? QString::fromUtf8(errors) : platform::fromAnsi(errors);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\r\\n]")));
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// Its cause ends what it wrote, however much that was.
QString causeWritten(QTemporaryFile& errors) {
    constexpr qint64 kCauseBytes = 4096;
    const bool cut = errors.size() > kCauseBytes;
    errors.seek(cut ? errors.size() - kCauseBytes : 0);
    QByteArray tail = errors.readAll();
    if (cut)
        tail.remove(0, tail.indexOf('\n') + 1);
    return lastLineOf(tail);
}

// The family's accelerator knows no limit: a file past it goes.
std::optional<QString> refusalPastLimit(const QString& target, qint64 maxBytes) {
    const qint64 size = QFileInfo(target).size();
    if (size <= maxBytes)
        return std::nullopt;
    QFile::remove(target);
    DownloadLimit limit(maxBytes);
    limit.measure(target, size);
    return limit.refusal(size, false);
}

} // namespace

std::optional<QString> AcceleratorLaunch::run(const FileRequest& request, qint64& received) const {
    const QString program = m_work.acceleratorPath();
    const QString native = QDir::toNativeSeparators(program);
    const QString fileName = request.remoteName.trimmed().toLower();
    const QString target = QDir(request.folder).filePath(fileName);
    TerminateProcesso(program);
    ProgramStartRules rules = m_work.startRules(true);
    const Catalogue* catalogue = m_work.catalogueRead();
    rules.timeLimit = m_work.config().acceleratorLimitFor(
        catalogue ? publishedKilobytes(*catalogue, fileName) : std::nullopt);
    // The accelerator tells why a file did not arrive on its errors.
    QTemporaryFile errors(QDir::tempPath() + QStringLiteral("/atualizador-acelerador-XXXXXX"));
    if (errors.open())
        rules.errorsFile = errors.fileName();
    QTemporaryFile count(QDir::tempPath() + QStringLiteral("/atualizador-contagem-XXXXXX"));
    const bool ours = !platform::isWindowsProgram(program);
    if (ours) {
        AcceleratorEnvironment given{m_work.options().proxy.password,
                                     request.maxBytes,
                                     {},
                                     QCoreApplication::applicationPid()};
        if (count.open())
            given.receivedFile = count.fileName();
        rules.environment = given.entries();
    }
    const auto counted = qScopeGuard([&] {
        if (count.isOpen())
            received += count.readAll().trimmed().toLongLong();
    });
    try {
        if (!ExecutaEAguarda(program, arguments(request.remoteName, request.folder, ours),
                             m_work.reporter().unattended(), true, rules))
            return QStringLiteral("Não foi possível executar o programa %1.").arg(native);
    } catch (const ProgramTimedOut& timedOut) {
        return timedOut.message();
    } catch (const ProgramFailed&) {
        // Its file, and what it wrote to its errors, tell what went wrong.
    }
    if (QFileInfo::exists(target))
        return refusalPastLimit(target, request.maxBytes);
    const QString told = causeWritten(errors);
    if (told.isEmpty())
        return QStringLiteral("O acelerador de download %1 terminou sem baixar o arquivo %2 e "
                              "sem informar o motivo.")
            .arg(native, fileName);
    return QStringLiteral("O acelerador de download não baixou o arquivo %1: %2")
        .arg(fileName, told);
}

// The local folder keeps its letter case: on this system it names another
// folder otherwise.
QStringList AcceleratorLaunch::arguments(const QString& remoteName, const QString& destination,
                                         bool passwordApart) const {
    const ProxySettings& proxy = m_work.options().proxy;
    return {m_work.publishedFileUrl(remoteName),
            destination,
            remoteName.trimmed().toLower(),
            proxy.user,
            passwordApart ? QString() : proxy.password,
            proxy.server,
            proxy.port};
}

} // namespace core
