#include "platform/ServiceControl.h"
#include "platform/ServiceUnits.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

const QString kNoServiceManager =
    QStringLiteral("Nenhum gerenciador de serviços (systemd) está em execução neste sistema.");

std::optional<QString> systemctl(const QStringList& arguments) {
    const auto program = systemctlProgram();
    if (!program)
        return kNoServiceManager;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(*program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
        return QStringLiteral("O gerenciador de serviços recusou \"systemctl %1\"%2")
            .arg(arguments.join(QLatin1Char(' ')),
                 said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said);
    }
    return std::nullopt;
}

// One word of ExecStart: quoted, with systemd's escapes for the backslash,
// the quote and the specifier sign.
QString execWord(QString word) {
    word.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    word.replace(QLatin1Char('"'), QLatin1String("\\\""));
    word.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + word + QLatin1Char('"');
}

// The trees that ProtectSystem=full keeps read-only.
bool inReadOnlyTree(const QString& folder) {
    for (const char* tree : {"/usr", "/boot", "/efi", "/etc"}) {
        const QLatin1String root(tree);
        if (folder == root || folder.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// The service runs as the superuser and starts the update, which writes the
// program folder, the executables and table-definitions folders wherever
// they are (/opt, /srv, /home, network mounts), and nothing of the system:
// the system's own trees are read-only to it, and it can gain no privileges,
// though its runs may still change to a lesser account. A program folder
// inside a read-only tree is made writable again. /tmp stays the machine's:
// the family's server program answers for its connected users through a
// channel there, and a private /tmp would hide it, letting the server module
// be replaced under connected users.
QString unitText(const ServiceUnit& unit) {
    QStringList command{execWord(unit.program)};
    for (const QString& argument : unit.arguments)
        command << execWord(argument);
    QString description = unit.description;
    description.replace(QLatin1Char('%'), QLatin1String("%%"));
    const QString folder = QFileInfo(unit.program).absolutePath();
    const QString writable = inReadOnlyTree(folder) ? QStringLiteral("ReadWritePaths=") +
                                                          execWord(folder) + QLatin1Char('\n')
                                                    : QString();
    return QStringLiteral("[Unit]\n"
                          "Description=%1\n"
                          "Wants=network-online.target\n"
                          "After=network-online.target remote-fs.target\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "ExecStart=%2\n"
                          "Restart=on-failure\n"
                          "RestartSec=30\n"
                          "UMask=0022\n"
                          "NoNewPrivileges=yes\n"
                          "ProtectSystem=full\n"
                          "%3"
                          "ProtectKernelTunables=yes\n"
                          "ProtectKernelModules=yes\n"
                          "ProtectControlGroups=yes\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(description, command.join(QLatin1Char(' ')), writable);
}

QString systemErrorReason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("acesso negado");
    case EROFS:
        return QStringLiteral("o sistema de arquivos é somente leitura");
    case ENOENT:
        return QStringLiteral("a pasta não existe");
    case ENOSPC:
        return QStringLiteral("não há espaço no disco");
    default:
        return QStringLiteral("erro %1 do sistema").arg(error);
    }
}

// Written beside its place and renamed in, never through a link: a link
// planted there by whoever may write the folder would have the superuser
// write another file.
std::optional<QString> writeUnit(const QString& path, const QString& text) {
    using Status = SmallFileWrite::Status;
    const SmallFileWrite written = replaceSmallFile(path, text.toUtf8(), 0644);
    if (written.status == Status::NotRegularFile)
        return QStringLiteral("Não foi possível gravar %1: não é um arquivo comum (um link ou uma "
                              "pasta em seu lugar não é seguido nem substituído).")
            .arg(QDir::toNativeSeparators(path));
    if (written.status == Status::Failed)
        return QStringLiteral("Não foi possível gravar %1: %2.")
            .arg(QDir::toNativeSeparators(path), systemErrorReason(written.systemError));
    return std::nullopt;
}

QString unitFile(const QString& name) {
    return QDir(serviceUnitFolder()).filePath(name + QStringLiteral(".service"));
}

// A line break would end the unit's line and begin another of its own.
bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

QString serviceUnitFolder() {
    const QString folder = qEnvironmentVariable("VELT_UNIDADES_SERVICO");
    return folder.isEmpty() ? QStringLiteral("/etc/systemd/system") : folder;
}

std::optional<QString> registerService(const ServiceUnit& unit) {
    if (!systemctlProgram())
        return kNoServiceManager;
    for (const QString& value : QStringList{unit.program, unit.description} + unit.arguments) {
        if (hasControlCharacter(value))
            return QStringLiteral("O serviço não pode ser registrado: \"%1\" contém um "
                                  "caractere de controle.")
                .arg(QString(value).replace(QLatin1Char('\n'), QLatin1String("\\n")));
    }
    if (auto failed = writeUnit(unitFile(unit.name), unitText(unit)))
        return failed;
    if (auto refused = systemctl({QStringLiteral("daemon-reload")}))
        return refused;
    return systemctl({QStringLiteral("enable"), unit.name + QStringLiteral(".service")});
}

std::optional<QString> unregisterService(const QString& name) {
    const QString path = unitFile(name);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    if (auto refused = systemctl({QStringLiteral("disable"), name + QStringLiteral(".service")}))
        return refused;
    if (!QFile::remove(path))
        return QStringLiteral("Não foi possível apagar %1.").arg(QDir::toNativeSeparators(path));
    return systemctl({QStringLiteral("daemon-reload")});
}

} // namespace platform
