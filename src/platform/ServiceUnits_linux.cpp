#include "platform/ServiceControl.h"
#include "platform/ServiceUnits.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <algorithm>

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

QString unitText(const ServiceUnit& unit) {
    QStringList command{execWord(unit.program)};
    for (const QString& argument : unit.arguments)
        command << execWord(argument);
    QString description = unit.description;
    description.replace(QLatin1Char('%'), QLatin1String("%%"));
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
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(description, command.join(QLatin1Char(' ')));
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
    QSaveFile file(unitFile(unit.name));
    if (!file.open(QIODevice::WriteOnly) || file.write(unitText(unit).toUtf8()) < 0 ||
        !file.commit())
        return QStringLiteral("Não foi possível gravar %1: %2")
            .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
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
