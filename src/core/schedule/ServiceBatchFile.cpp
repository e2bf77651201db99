#include "core/schedule/ServiceBatchFile.h"

#include "core/shell/TextFiles.h"
#include "core/support/Notifier.h"
#include "platform/CommandInterpreter.h"
#include "platform/Environment.h"

#include <QDir>
#include <QFileInfo>

namespace core {
namespace {

// The end blocks, each line 64 characters. The bars are the bytes 0xDC and
// 0xDF, which cmd's code page shows as lower and upper half blocks.
QString bar(QChar ch) {
    return QStringLiteral("echo ") + QString(59, ch);
}

QString banner(int before, const QString& text, int after) {
    return QStringLiteral("echo") + QString(before, QLatin1Char(' ')) + QStringLiteral("!!!  ") +
           text + QStringLiteral("  !!!") + QString(after, QLatin1Char(' '));
}

QStringList section(const QString& announcement, const QString& command, const QString& failure) {
    return {announcement,
            QStringLiteral("echo."),
            QString(),
            command,
            QString(),
            QStringLiteral("if errorlevel 1 echo ") + failure,
            QStringLiteral("if errorlevel 1 goto :ERRO")};
}

QStringList batchLines(const ServiceBatchSections& sections, const QString& folder,
                       const QString& program, const QString& servico) {
    const QString quotedProgram = QStringLiteral("\"%d_cam%\\") + program + QLatin1Char('"');
    QStringList lines = {QStringLiteral("@echo off"),
                         QString(),
                         QStringLiteral("set d_cam=") + folder,
                         QString(),
                         QStringLiteral("cd \"%d_cam%\""),
                         QString(),
                         QStringLiteral("echo."),
                         QString()};
    if (sections.instala)
        lines += section(QStringLiteral("echo Aguarde... Instalando Servico !"),
                         quotedProgram + QStringLiteral(" /INSTALL"),
                         QStringLiteral("Erro ao instalar o servico..."));
    if (sections.inicia)
        lines += section(QStringLiteral("if errorlevel 1 echo Aguarde... Iniciando Servico !"),
                         QStringLiteral("NET START ") + servico,
                         QStringLiteral("Erro ao iniciar o servico..."));
    if (sections.para)
        lines += section(QStringLiteral("if errorlevel 1 echo Aguarde... Finalizando Servico !"),
                         QStringLiteral("NET STOP ") + servico,
                         QStringLiteral("Erro ao finalizar o servico..."));
    if (sections.desinstala)
        lines += section(QStringLiteral("echo Aguarde... Desinstalando Servico !"),
                         quotedProgram + QStringLiteral(" /UNINSTALL"),
                         QStringLiteral("Erro ao desinstalar o servico..."));

    const QString upper = bar(QChar(0xDC));
    const QString lower = bar(QChar(0xDF));
    lines += {QString(),
              QStringLiteral("if errorlevel 1 goto :ERRO"),
              QStringLiteral("echo."),
              upper,
              banner(10, QStringLiteral("Operacao concluida com exito"), 12),
              lower,
              QStringLiteral("goto :FIM"),
              QString(),
              QStringLiteral(":ERRO"),
              QString(),
              QStringLiteral("echo."),
              upper,
              banner(15, QStringLiteral("Ocorreram problemas"), 16),
              lower,
              QStringLiteral("goto :FIM"),
              QString(),
              QStringLiteral(":FIM"),
              QString(),
              QString(),
              QStringLiteral("exit")};
    return lines;
}

} // namespace

void GERA_BAT_SERVICO(const ServiceBatchSections& sections, const QString& caminhoArq,
                      const QString& arquivoBat, const QString& servico, Notifier& notifier) {
    const QFileInfo program(caminhoArq);
    if (!program.exists()) {
        notifier.notify({QStringLiteral("ATENÇÃO"),
                         QStringLiteral("A aplicativo \"") + caminhoArq +
                             QStringLiteral("\" não foi encontrado!"),
                         NoticeIcon::Information, true});
        return;
    }
    const QString folder = QDir::toNativeSeparators(program.absolutePath());
    const QString withSeparator = platform::withTrailingSeparator(folder);
    writeAnsiLines(
        platform::shortPathName(withSeparator) + arquivoBat,
        batchLines(sections, platform::shortPathName(folder), program.fileName(), servico));
}

} // namespace core
