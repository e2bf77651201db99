#include "core/schedule/ServiceBatchFile.h"

#include "core/settings/TextFiles.h"
#include "core/support/Error.h"
#include "core/support/Notifier.h"
#include "platform/AnsiCodePage.h"
#include "platform/CommandInterpreter.h"
#include "platform/Environment.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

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

// What a path may hold in our batch files. The file is Windows-1252, so
// nothing outside it; a line break would begin a line of its own; a quote
// would end the quoted path early and run another program; "\" is the
// folder separator there, so a Linux name holding it would be another path;
// cmd reads "*" and "?" in cd as wildcards, and "!" as a variable wherever
// the machine has delayed expansion turned on.
std::optional<char32_t> uncarriedCharacter(const QString& path) {
    static const QString refused = QStringLiteral("\"\\*?!");
    for (const char32_t ch : path.toUcs4()) {
        const QString text = QString::fromUcs4(&ch, 1);
        if (QChar::category(ch) == QChar::Other_Control || refused.contains(text) ||
            platform::fromAnsi(platform::toAnsi(text)) != text)
            return ch;
    }
    return std::nullopt;
}

QString characterName(char32_t ch) {
    if (QChar::category(ch) == QChar::Other_Control)
        return QStringLiteral("de controle U+%1")
            .arg(QString::number(ch, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    return QStringLiteral("“") + QString::fromUcs4(&ch, 1) + QStringLiteral("”");
}

// The folder in "set d_cam=", the one place where it is not within quotes:
// "%%" is one percent sign there, and "^" makes the next character plain.
// The lines that use %d_cam% quote it, so its value needs nothing more.
QString setValue(const QString& folder) {
    QString value;
    for (const QChar ch : folder) {
        if (ch == QLatin1Char('%'))
            value += QLatin1Char('%');
        else if (QStringLiteral("^&|<>").contains(ch))
            value += QLatin1Char('^');
        value += ch;
    }
    return value;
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
    const QString quotedProgram = QStringLiteral("\"%d_cam%\\") +
                                  QString(program).replace(QLatin1Char('%'), QLatin1String("%%")) +
                                  QLatin1Char('"');
    QStringList lines = {QStringLiteral("@echo off"),
                         QString(),
                         QStringLiteral("set d_cam=") + setValue(folder),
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
    const QString written = platform::shortPathName(folder);
    // Windows names hold no "\": there it is only the separator.
    if (const auto ch =
            uncarriedCharacter(QDir::fromNativeSeparators(written) + program.fileName()))
        throw Error(QStringLiteral("O caminho \"%1\" contém o caractere %2, que os arquivos de "
                                   "lotes do serviço não comportam. Instale o atualizador em uma "
                                   "pasta sem esse caractere.")
                        .arg(QDir::toNativeSeparators(caminhoArq), characterName(*ch)));
    writeAnsiLines(platform::shortPathName(platform::withTrailingSeparator(folder)) + arquivoBat,
                   batchLines(sections, written, program.fileName(), servico));
}

} // namespace core
