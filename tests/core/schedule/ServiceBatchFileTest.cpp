/*
 * Checks the batch files core::GERA_BAT_SERVICO writes to install, start, stop and uninstall a
 * service. Each test puts a placeholder program in a temporary folder, since the writer looks for
 * it. The written bytes are then compared with expectedBatch: a fixed head that sets and enters
 * the folder, the one section chosen by the ServiceBatchSections flag, and a fixed tail. A folder
 * with characters a batch file cannot carry ends in a core::Error, while a missing program ends in
 * a notice; in both cases no batch file is written.
 */
#include "core/schedule/ServiceBatchFile.h"

#include "ScheduleTesting.h"
#include "core/support/Error.h"
#include "support/FileContents.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using schedule_testing::RecordingNotifier;

using testing_support::fileBytes;

// The head, one section and the tail, as cmd reads them.
QByteArray expectedBatch(const QByteArray& folder, const QByteArray& section) {
    // Each bar is 59 copies of one byte, so the file is compared byte by byte rather than as text.
    const QByteArray upper = "echo " + QByteArray(59, '\xDC');
    const QByteArray lower = "echo " + QByteArray(59, '\xDF');
    // Built with "\n" and converted at the end, so the sections, which also use "\n", come out
    // with "\r\n" like the rest.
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
    // replace works in place and returns the text, so every "\n", including those from the folder
    // and the section, becomes "\r\n".
    return text.replace("\n", "\r\n");
}

// Shared by the first and second tests, since both write the install file.
const char* const kInstallSection = "echo Aguarde... Instalando Servico !\n"
                                    "echo.\n"
                                    "\n"
                                    "\"%d_cam%\\DOWNLOAD_VELT8_SV\" /INSTALL\n"
                                    "\n"
                                    "if errorlevel 1 echo Erro ao instalar o servico...\n"
                                    "if errorlevel 1 goto :ERRO\n";

struct BatchCase {
    core::ServiceBatchSections sections;
    const char* file;
    const char* section;
};

TEST(ServiceBatchFile, EachOfTheFourFilesHasItsSectionBetweenHeadAndTail) {
    // The install and uninstall sections call the program by path under d_cam, while start and
    // stop pass the service name, the fourth argument, to NET.
    const BatchCase cases[] = {
        {{.instala = true}, "DOW_SERV_INSTALL.bat", kInstallSection},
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
    // The program must exist, or the writer tells of it and writes nothing.
    testing_support::writeFileBytes(folder + QStringLiteral("/DOWNLOAD_VELT8_SV"), "#!/bin/sh\n");
    for (const BatchCase& batch : cases) {
        SCOPED_TRACE(batch.file);
        // A fresh notifier for each file, so a notice from one case cannot be counted against
        // another.
        RecordingNotifier notifier;
        core::GERA_BAT_SERVICO(batch.sections, folder + QStringLiteral("/DOWNLOAD_VELT8_SV"),
                               QLatin1String(batch.file), QStringLiteral("DOWNLOAD_VELT8_SV"),
                               notifier);
        EXPECT_TRUE(notifier.notices.isEmpty());
        // The expected folder is the root encoded for the file system, followed by the tail with
        // the accented letter as one byte, so the batch file is not written as UTF-8.
        const QByteArray ansiFolder = QFile::encodeName(root.path()) + "/Programa VELT \xE7";
        EXPECT_EQ(fileBytes(folder + QLatin1Char('/') + QLatin1String(batch.file)),
                  expectedBatch(ansiFolder, batch.section));
    }
}

// "set d_cam=" is the one line where the folder stands outside quotes: there
// "%" is doubled and "^" makes "&", "|", "<", ">" and itself plain, so cmd
// sets the folder as it is. The rest of the file is as for any folder.
TEST(ServiceBatchFile, TheSignsCmdReadsOutsideQuotesAreWrittenPlain) {
    QTemporaryDir root;
    // Traced through the expected line: "50%" becomes "50%%", "&" becomes "^&", "^x|" becomes
    // "^^x^|", "<y>" becomes "^<y^>" and "%d_cam%" becomes "%%d_cam%%". The parentheses,
    // semicolon, equals sign and commas pass unchanged.
    const QString folder = root.filePath(QStringLiteral("50% P&D ^x| <y> (z); a=b, %d_cam%"));
    const QString program = folder + QStringLiteral("/DOWNLOAD_VELT8_SV");
    testing_support::writeFileBytes(program, "#!/bin/sh\n");
    RecordingNotifier notifier;
    core::GERA_BAT_SERVICO({.instala = true}, program, QStringLiteral("DOW_SERV_INSTALL.bat"),
                           QStringLiteral("DOWNLOAD_VELT8_SV"), notifier);
    EXPECT_TRUE(notifier.notices.isEmpty());
    EXPECT_EQ(
        fileBytes(folder + QStringLiteral("/DOW_SERV_INSTALL.bat")),
        expectedBatch(QFile::encodeName(root.path()) + "/50%% P^&D ^^x^| ^<y^> (z); a=b, %%d_cam%%",
                      kInstallSection));
}

struct RefusedCase {
    const char* name;
    QString folderName;
    // The message puts a printable character between curly quotes and names a control character by
    // its code point.
    QString character; // as the message names it
};

// Characters the file cannot hold or cmd would read as something else than
// a name: the path is refused with an error and nothing is written.
TEST(ServiceBatchFile, AFolderTheBatchFileCannotNameIsRefused) {
    // The emoji lies outside the basic plane, yet the message names it as one whole character.
    const RefusedCase cases[] = {
        {"aspas", QStringLiteral("a\"b"), QStringLiteral("“\"”")},
        {"barra invertida", QStringLiteral("a\\b"), QStringLiteral("“\\”")},
        {"exclamação", QStringLiteral("Atenção!"), QStringLiteral("“!”")},
        {"asterisco", QStringLiteral("a*"), QStringLiteral("“*”")},
        {"interrogação", QStringLiteral("a?"), QStringLiteral("“?”")},
        {"quebra de linha", QStringLiteral("a\nset d_cam=/"), QStringLiteral("de controle U+000A")},
        {"retorno", QStringLiteral("a\rb"), QStringLiteral("de controle U+000D")},
        {"tabulação", QStringLiteral("a\tb"), QStringLiteral("de controle U+0009")},
        {"fora do Windows-1252", QStringLiteral("Łódź"), QStringLiteral("“Ł”")},
        {"fora do plano básico", QStringLiteral("VELT 😀"), QStringLiteral("“😀”")},
    };
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.name);
        QTemporaryDir root;
        const QString folder = root.filePath(refused.folderName);
        const QString program = folder + QStringLiteral("/DOWNLOAD_VELT8_SV");
        testing_support::writeFileBytes(program, "#!/bin/sh\n");
        RecordingNotifier notifier;
        // A refusal is thrown rather than told, so reaching the line after the call is itself the
        // failure.
        try {
            core::GERA_BAT_SERVICO({.instala = true}, program,
                                   QStringLiteral("DOW_SERV_INSTALL.bat"),
                                   QStringLiteral("DOWNLOAD_VELT8_SV"), notifier);
            ADD_FAILURE() << "no error";
        } catch (const core::Error& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("O caminho \"%1\" contém o caractere %2, que os arquivos de "
                                     "lotes do serviço não comportam. Instale o atualizador em "
                                     "uma pasta sem esse caractere.")
                          .arg(program, refused.character));
        }
        EXPECT_TRUE(notifier.notices.isEmpty());
        // Only the placeholder program remains, so no batch file was left behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"DOWNLOAD_VELT8_SV"});
    }
}

TEST(ServiceBatchFile, AMissingProgramIsToldAndNothingIsWritten) {
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("DOWNLOAD_VELT8_SV"));
    RecordingNotifier notifier;
    // Here the folder exists but holds nothing.
    core::GERA_BAT_SERVICO({.instala = true}, program, QStringLiteral("DOW_SERV_INSTALL.bat"),
                           QStringLiteral("DOWNLOAD_VELT8_SV"), notifier);
    ASSERT_EQ(notifier.notices.size(), 1);
    const core::Notice& notice = notifier.notices.first();
    EXPECT_EQ(notice.caption, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(notice.text, QStringLiteral("A aplicativo \"") + program +
                               QStringLiteral("\" não foi encontrado!"));
    EXPECT_EQ(notice.icon, core::NoticeIcon::Information);
    // Unlike the run failures in the run test, this notice is marked owned.
    EXPECT_TRUE(notice.owned);
    // The folder stays empty, so no batch file is written when the program is missing.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
