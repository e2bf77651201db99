#include "core/schedule/ServiceBatchFile.h"

#include "ScheduleTesting.h"
#include "support/FileContents.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using schedule_testing::RecordingNotifier;

using testing_support::fileBytes;

// The head, one section and the tail, as cmd reads them.
QByteArray expectedBatch(const QByteArray& folder, const QByteArray& section) {
    const QByteArray upper = "echo " + QByteArray(59, '\xDC');
    const QByteArray lower = "echo " + QByteArray(59, '\xDF');
    QByteArray text = "@echo off\n"
                      "\n"
                      "set d_cam=" +
                      folder +
                      "\n"
                      "\n"
                      "cd \"%d_cam%\"\n"
                      "\n"
                      "echo.\n"
                      "\n" +
                      section +
                      "\n"
                      "if errorlevel 1 goto :ERRO\n"
                      "echo.\n" +
                      upper +
                      "\n"
                      "echo          !!!  Operacao concluida com exito  !!!            \n" +
                      lower +
                      "\n"
                      "goto :FIM\n"
                      "\n"
                      ":ERRO\n"
                      "\n"
                      "echo.\n" +
                      upper +
                      "\n"
                      "echo               !!!  Ocorreram problemas  !!!                \n" +
                      lower +
                      "\n"
                      "goto :FIM\n"
                      "\n"
                      ":FIM\n"
                      "\n"
                      "\n"
                      "exit\n";
    return text.replace("\n", "\r\n");
}

struct BatchCase {
    core::ServiceBatchSections sections;
    const char* file;
    const char* section;
};

TEST(ServiceBatchFile, EachOfTheFourFilesHasItsSectionBetweenHeadAndTail) {
    const BatchCase cases[] = {
        {{.instala = true},
         "DOW_SERV_INSTALL.bat",
         "echo Aguarde... Instalando Servico !\n"
         "echo.\n"
         "\n"
         "\"%d_cam%\\DOWNLOAD_VELT8_SV\" /INSTALL\n"
         "\n"
         "if errorlevel 1 echo Erro ao instalar o servico...\n"
         "if errorlevel 1 goto :ERRO\n"},
        {{.inicia = true},
         "DOW_SERV_START.bat",
         "if errorlevel 1 echo Aguarde... Iniciando Servico !\n"
         "echo.\n"
         "\n"
         "NET START DOWNLOAD_VELT8_SV\n"
         "\n"
         "if errorlevel 1 echo Erro ao iniciar o servico...\n"
         "if errorlevel 1 goto :ERRO\n"},
        {{.para = true},
         "DOW_SERV_STOP.bat",
         "if errorlevel 1 echo Aguarde... Finalizando Servico !\n"
         "echo.\n"
         "\n"
         "NET STOP DOWNLOAD_VELT8_SV\n"
         "\n"
         "if errorlevel 1 echo Erro ao finalizar o servico...\n"
         "if errorlevel 1 goto :ERRO\n"},
        {{.desinstala = true},
         "DOW_SERV_UNINSTALL.bat",
         "echo Aguarde... Desinstalando Servico !\n"
         "echo.\n"
         "\n"
         "\"%d_cam%\\DOWNLOAD_VELT8_SV\" /UNINSTALL\n"
         "\n"
         "if errorlevel 1 echo Erro ao desinstalar o servico...\n"
         "if errorlevel 1 goto :ERRO\n"},
    };
    QTemporaryDir root;
    // A folder with blanks and an accent: set and cd take it as it is.
    const QString folder = root.filePath(QStringLiteral("Programa VELT ç"));
    testing_support::writeFileBytes(folder + QStringLiteral("/DOWNLOAD_VELT8_SV"), "#!/bin/sh\n");
    for (const BatchCase& batch : cases) {
        SCOPED_TRACE(batch.file);
        RecordingNotifier notifier;
        core::GERA_BAT_SERVICO(batch.sections, folder + QStringLiteral("/DOWNLOAD_VELT8_SV"),
                               QLatin1String(batch.file), QStringLiteral("DOWNLOAD_VELT8_SV"),
                               notifier);
        EXPECT_TRUE(notifier.notices.isEmpty());
        const QByteArray ansiFolder = QFile::encodeName(root.path()) + "/Programa VELT \xE7";
        EXPECT_EQ(fileBytes(folder + QLatin1Char('/') + QLatin1String(batch.file)),
                  expectedBatch(ansiFolder, batch.section));
    }
}

TEST(ServiceBatchFile, AMissingProgramIsToldAndNothingIsWritten) {
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("DOWNLOAD_VELT8_SV"));
    RecordingNotifier notifier;
    core::GERA_BAT_SERVICO({.instala = true}, program, QStringLiteral("DOW_SERV_INSTALL.bat"),
                           QStringLiteral("DOWNLOAD_VELT8_SV"), notifier);
    ASSERT_EQ(notifier.notices.size(), 1);
    const core::Notice& notice = notifier.notices.first();
    EXPECT_EQ(notice.caption, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(notice.text, QStringLiteral("A aplicativo \"") + program +
                               QStringLiteral("\" não foi encontrado!"));
    EXPECT_EQ(notice.icon, core::NoticeIcon::Information);
    EXPECT_TRUE(notice.owned);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
