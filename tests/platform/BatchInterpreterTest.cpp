/*
 * Tests the batch interpreter that runs cmd-style batch files. Each test writes a .bat file in a
 * temporary folder and runs it through interpret with a StandInServices that records service
 * calls. The captured standard output, standard error and exit code are then compared byte for
 * byte. The interpreter's own messages are expected in code page 850 through oem, unless the UTF-8
 * flag is set for a terminal. The cases cover echo, variables, error levels, goto, quoting, what
 * the interpreter refuses to do, NET START and STOP, the interpreter program, and the service
 * batch files GERA_BAT_SERVICO writes.
 */
#include "platform/BatchInterpreter.h"

#include "core/schedule/ServiceBatchFile.h"
#include "core/support/Notifier.h"
#include "platform/AnsiCodePage.h"
#include "platform/OemCodePage.h"
#include "platform/ServiceControl.h"
#include "support/CliRunner.h"
#include "support/FileContents.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Outcome = platform::ServiceControl::Outcome;
using testing_support::writeFileBytes;

// Records each start and stop as "start name" or "stop name" in calls and answers every one with
// the same outcome; isInstalled follows that outcome, so UnknownService also reads as not
// installed.
struct StandInServices : platform::ServiceControl {
    Outcome start(const QString& name) override {
        calls.append(QStringLiteral("start ") + name);
        return outcome;
    }
    Outcome stop(const QString& name) override {
        calls.append(QStringLiteral("stop ") + name);
        return outcome;
    }
    bool isInstalled(const QString&) const override { return outcome != Outcome::UnknownService; }
    Outcome outcome = Outcome::Done;
    QStringList calls;
};

struct Interpreted {
    QByteArray output;
    QByteArray errors;
    int exitCode = 0;
};

// Both streams collect into one Interpreted, and the flag chooses UTF-8 for the interpreter's own
// texts on both; the value run returns is kept as the exit code.
Interpreted interpret(const QString& batchFile, platform::ServiceControl& services,
                      bool utf8 = false) {
    Interpreted run;
    platform::BatchInterpreter interpreter(
        services, {[&run](const QByteArray& bytes) { run.output += bytes; }, utf8},
        {[&run](const QByteArray& bytes) { run.errors += bytes; }, utf8});
    run.exitCode = interpreter.run(batchFile);
    return run;
}

// Expected texts are written in UTF-8 here; the interpreter writes code page 850.
QByteArray oem(const char* text) {
    // Used for every message the interpreter writes itself; text echoed from the batch file keeps
    // the file's bytes instead, as the toAnsi expectations show.
    return platform::toOem(QString::fromUtf8(text));
}

// An unknown command's error is a quote, the command word as written, and then this text.
const char* const kUnknown = "' não é reconhecido como um comando interno\r\nou externo, um "
                             "programa operável ou um arquivo em lotes.\r\n";

// output and errors hold the exact bytes expected; an empty QByteArray means the stream must
// receive nothing at all.
struct Script {
    const char* name;
    const char* lines; // UTF-8; the file is written in Windows-1252
    QByteArray output;
    QByteArray errors;
    int exitCode;
};

TEST(BatchInterpreter, AnswersTheLinesAsCmdDoes) {
    QTemporaryDir folder;
    // The blanks in the folder name test that a quoted program path is not split at them.
    const QString program = folder.filePath(QStringLiteral("pasta com brancos/prog"));
    // The script prints each argument in brackets, then its working folder, and exits 3, so the
    // last check sees the arguments, the cd and the error level at once.
    writeFileBytes(program, "#!/bin/sh\nprintf '[%s]' \"$@\"\npwd\nexit 3\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    const QByteArray programFolder = QFile::encodeName(folder.filePath("pasta com brancos"));

    // Worked cases: echo with no text reports the echo state, echo. prints an empty line, and
    // trailing blanks are kept. %name% ignores case, and an unset name becomes empty. An unknown
    // command sets error level 9009, so errorlevel 9009 holds and 9010 does not. goto ignores case
    // and the colon. A bare exit keeps the error level. A caret escapes the next character, but
    // the text of a variable is not read for carets again. Unquoted &, > or a caret at the end of
    // a line stop the batch with 255.
    const Script scripts[] = {
        {"echo",
         "@echo off\r\necho Olá  mundo  \r\necho.\r\necho\r\n  echo on\r\n",
         platform::toAnsi(QStringLiteral("Olá  mundo  \r\n\r\n")) +
             oem("ECHO está desativado.\r\n"),
         {},
         0},
        {"variáveis",
         "set d_cam=C:\\a b\r\necho [%d_cam%][%D_CAM%][%nada%] 100%%\r\n",
         "[C:\\a b][C:\\a b][] 100%\r\n",
         {},
         0},
        {"desconhecido e errorlevel",
         "xyz abc\r\nif errorlevel 9009 echo sim\r\nif errorlevel 9010 echo não\r\n", "sim\r\n",
         oem("'xyz") + oem(kUnknown), 9009},
        {"goto",
         "goto :FIM\r\necho pulado\r\n:fim\r\necho fim\r\nexit\r\necho depois\r\n",
         "fim\r\n",
         {},
         0},
        {"exit mantém o nível de erro", "xyz\r\nexit\r\n", {}, oem("'xyz") + oem(kUnknown), 9009},
        {"exit com número", "xyz\r\nexit 0\r\n", {}, oem("'xyz") + oem(kUnknown), 0},
        {"circunflexo",
         "set d_cam=/a^&b ^^ 50%%\r\necho \"[%d_cam%]\" a ^& b ^| c ^< d ^> e ^^\r\n",
         "\"[/a&b ^ 50%]\" a & b | c < d > e ^\r\n",
         {},
         0},
        {"encadeamento", "echo antes\r\necho a & echo b\r\necho depois\r\n", "antes\r\n",
         oem("\"&\" fora de aspas encadeia, canaliza ou redireciona comandos, o que este "
             "interpretador de comandos não faz; o lote termina nesta linha:\r\necho a & echo "
             "b\r\n"),
         255},
        {"redirecionamento",
         "\"/bin/true\" > saida.txt\r\necho depois\r\n",
         {},
         oem("\">\" fora de aspas encadeia, canaliza ou redireciona comandos, o que este "
             "interpretador de comandos não faz; o lote termina nesta linha:\r\n\"/bin/true\" > "
             "saida.txt\r\n"),
         255},
        {"continuação",
         "echo a ^\r\necho b\r\n",
         {},
         oem("\"^\" no fim da linha a continuaria na seguinte, o que este interpretador de "
             "comandos não faz; o lote termina nesta linha:\r\necho a ^\r\n"),
         255},
        {"rótulo que falta",
         "goto NADA\r\necho depois\r\n",
         {},
         oem("O sistema não pode encontrar o rótulo do lote especificado - NADA\r\n"),
         1},
        {"pasta que falta", "cd \"/nao/existe\"\r\nif errorlevel 1 echo falhou\r\n", "falhou\r\n",
         oem("O sistema não pode encontrar o caminho especificado.\r\n"), 1},
        {"programa que falta",
         "\"/nao/existe\\prog\" /X\r\n",
         {},
         oem("'\"/nao/existe\\prog\"") + oem(kUnknown),
         9009},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        const QString batch = folder.filePath(QStringLiteral("teste.bat"));
        // Each script overwrites the same teste.bat and gets fresh services, so no calls carry
        // over from the case before.
        writeFileBytes(batch, platform::toAnsi(QString::fromUtf8(script.lines)));
        StandInServices services;
        const Interpreted run = interpret(batch, services);
        EXPECT_EQ(run.output, script.output);
        EXPECT_EQ(run.errors, script.errors);
        EXPECT_EQ(run.exitCode, script.exitCode);
    }

    // A quoted program, "\" as separator, in the folder cd went to: its output
    // passes through and its exit code is the error level.
    const QString batch = folder.filePath(QStringLiteral("programa.bat"));
    // %d_cam% expands inside the quotes, and the backslash before prog acts as a path separator,
    // so the quoted word names the script in the folder with blanks.
    writeFileBytes(batch, "set d_cam=" + programFolder +
                              "\r\ncd \"%d_cam%\"\r\n\"%d_cam%\\prog\" /INSTALL \"dois tres\"\r\n"
                              "if errorlevel 3 echo tres\r\n");
    StandInServices services;
    const Interpreted run = interpret(batch, services);
    // [dois tres] shows that the quoted argument arrives whole and without its quotes; the pwd
    // line ends with the shell's plain newline, and then error level 3 passes the if.
    EXPECT_EQ(run.output, "[/INSTALL][dois tres]" + programFolder + "\ntres\r\n");
    // The program's exit code is still the error level at the end, since echo does not change it,
    // so it becomes the batch's exit code.
    EXPECT_EQ(run.exitCode, 3);
}

// A quote inside the program word does not end it, so a path cut short by
// one never runs the program it names: here "pasta com brancos/prog" exists.
TEST(BatchInterpreter, AQuoteInsideTheProgramWordDoesNotEndIt) {
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("pasta com brancos/prog"));
    writeFileBytes(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/rodou\"\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    const QByteArray programFolder = QFile::encodeName(folder.filePath("pasta com brancos"));

    // A quote closes after prog and the word goes on with x and more, so the whole word names a
    // program that does not exist, and the error repeats the entire line.
    const QByteArray line = "\"" + programFolder + "\\prog\"x\\DOWNLOAD_VELT8_SV\" /INSTALL";
    const QString batch = folder.filePath(QStringLiteral("aspas.bat"));
    writeFileBytes(batch, line + "\r\nif errorlevel 1 echo falhou\r\n");
    StandInServices services;
    const Interpreted run = interpret(batch, services);
    EXPECT_EQ(run.output, "falhou\r\n");
    EXPECT_EQ(run.errors, "'" + line + oem(kUnknown));
    EXPECT_EQ(run.exitCode, 9009);
    // The script in the folder with blanks would have left this file if it had run.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("pasta com brancos/rodou"))));
}

// For a terminal the interpreter's own texts are UTF-8; the program's output
// passes through unchanged either way.
TEST(BatchInterpreter, WritesItsOwnTextsInUtf8ForATerminal) {
    QTemporaryDir folder;
    const QString batch = folder.filePath(QStringLiteral("terminal.bat"));
    // The file is still Windows-1252; in UTF-8 mode both the echoed text and the unknown-command
    // message are expected in UTF-8.
    writeFileBytes(batch, platform::toAnsi(QStringLiteral("@echo off\r\necho Olá, ç\r\nxyz\r\n"
                                                          "\"/bin/echo\" ação\r\n")));
    StandInServices services;
    const Interpreted run = interpret(batch, services, true);
    // /bin/echo prints what it was given, so ação arriving in UTF-8 shows the arguments were
    // converted from the file's encoding before the program ran.
    EXPECT_EQ(run.output, QStringLiteral("Olá, ç\r\nação\n").toUtf8());
    EXPECT_EQ(run.errors, (QStringLiteral("'xyz") + QString::fromUtf8(kUnknown)).toUtf8());
}

// velt-cmd writes its texts in code page 850 into a pipe, as the updater
// reads them, and in UTF-8 on a terminal, where a person reads them; echo
// gives a pipe the file's own bytes, as cmd does.
TEST(BatchInterpreter, TheInterpreterProgramWritesForWhoReadsIt) {
    QTemporaryDir folder;
    const QString batch = folder.filePath(QStringLiteral("olá.bat"));
    writeFileBytes(batch, platform::toAnsi(QStringLiteral("@echo off\r\nxyz\r\n"
                                                          "echo Operação concluída\r\n")));
    // The environment variable names the built interpreter program, which is run with /c and the
    // batch file, as cmd is.
    const QString program = qEnvironmentVariable("VELT_CMD_BIN");
    const QStringList arguments = {QStringLiteral("/c"), batch};

    QProcess piped;
    piped.start(program, arguments);
    ASSERT_TRUE(piped.waitForFinished(10000));
    // Through a pipe, echo gives the Windows-1252 bytes of the file and the error text comes in
    // code page 850.
    EXPECT_EQ(piped.readAllStandardOutput(),
              platform::toAnsi(QStringLiteral("Operação concluída\r\n")));
    EXPECT_EQ(piped.readAllStandardError(), oem("'xyz") + oem(kUnknown));

    const auto shown =
        testing_support::runOnTerminal(program, arguments, QProcessEnvironment::systemEnvironment(),
                                       10000, testing_support::TerminalStream::Output);
    // Only the start is compared, up to the carriage return, since a terminal may rewrite the line
    // ending that follows it.
    EXPECT_TRUE(shown.out.startsWith(QStringLiteral("Operação concluída\r")))
        << shown.out.toStdString();
}

struct NetCase {
    const char* command;
    Outcome outcome;
    QByteArray output;
    QByteArray errors;
    int exitCode;
};

TEST(BatchInterpreter, NetStartsAndStopsThroughTheServiceControl) {
    // NET START and NET STOP are matched ignoring case and sent to the service control; any other
    // NET command is unknown. Every failure exits 2, and an unknown service adds the HELPMSG 2185
    // hint.
    const NetCase cases[] = {
        {"NET START SV",
         Outcome::Done,
         oem("O serviço SV está sendo iniciado.\r\nO serviço SV foi iniciado com êxito.\r\n\r\n"),
         {},
         0},
        {"net stop SV",
         Outcome::Done,
         oem("O serviço SV está sendo finalizado.\r\nO serviço SV foi finalizado com êxito.\r\n"
             "\r\n"),
         {},
         0},
        {"NET START SV",
         Outcome::UnknownService,
         {},
         oem("O nome de serviço é inválido.\r\n\r\nObtenha mais ajuda digitando NET HELPMSG "
             "2185.\r\n\r\n"),
         2},
        {"NET START SV",
         Outcome::Failed,
         {},
         oem("O serviço SV não pôde ser iniciado.\r\n\r\n"),
         2},
        {"NET STOP SV",
         Outcome::Failed,
         {},
         oem("O serviço SV não pôde ser finalizado.\r\n\r\n"),
         2},
        {"NET USE X", Outcome::Done, {}, oem("'NET") + oem(kUnknown), 9009},
    };
    QTemporaryDir folder;
    const QString batch = folder.filePath(QStringLiteral("net.bat"));
    for (const NetCase& net : cases) {
        SCOPED_TRACE(net.command);
        writeFileBytes(batch, QByteArray(net.command) + "\r\n");
        StandInServices services;
        services.outcome = net.outcome;
        const Interpreted run = interpret(batch, services);
        EXPECT_EQ(run.output, net.output);
        EXPECT_EQ(run.errors, net.errors);
        EXPECT_EQ(run.exitCode, net.exitCode);
    }
}

// GERA_BAT_SERVICO reports through a Notifier; any notice while the batch file is written fails
// the test.
struct SilentNotifier : core::Notifier {
    void notify(const core::Notice&) override { ADD_FAILURE() << "unexpected notice"; }
};

// One generated file and its run: the section to write, the service program's exit code, the
// service control's outcome, the expected text between the blank lines in UTF-8, whether the
// success block ends it, and the one service call expected, or null for none.
struct RealBatch {
    const char* file;
    core::ServiceBatchSections sections;
    int programExit;
    Outcome outcome;
    const char* middle;
    bool success;
    const char* serviceCall;
    int exitCode; // the error level that sent it to its end block
};

// The batch files as the updater writes them, with a stand-in service
// program (it says how it was called and exits as told) and service control.
TEST(BatchInterpreter, RunsTheUpdatersServiceBatchFiles) {
    // The install and uninstall files run the program with /INSTALL or /UNINSTALL and take its
    // exit code; the start and stop files go through NET, so a failure there ends with the 2 that
    // NET gives.
    const RealBatch batches[] = {
        {"DOW_SERV_INSTALL.bat",
         {.instala = true},
         0,
         Outcome::Done,
         "Aguarde... Instalando Servico !\r\n\r\nchamado /INSTALL\n",
         true,
         nullptr,
         0},
        {"DOW_SERV_INSTALL.bat",
         {.instala = true},
         1,
         Outcome::Done,
         "Aguarde... Instalando Servico !\r\n\r\nchamado /INSTALL\n"
         "Erro ao instalar o servico...\r\n",
         false,
         nullptr,
         1},
        {"DOW_SERV_START.bat",
         {.inicia = true},
         0,
         Outcome::Done,
         "\r\nO serviço DOWNLOAD_VELT8_SV está sendo iniciado.\r\n"
         "O serviço DOWNLOAD_VELT8_SV foi iniciado com êxito.\r\n\r\n",
         true,
         "start DOWNLOAD_VELT8_SV",
         0},
        {"DOW_SERV_START.bat",
         {.inicia = true},
         0,
         Outcome::UnknownService,
         "\r\nErro ao iniciar o servico...\r\n",
         false,
         "start DOWNLOAD_VELT8_SV",
         2},
        {"DOW_SERV_STOP.bat",
         {.para = true},
         0,
         Outcome::Failed,
         "\r\nErro ao finalizar o servico...\r\n",
         false,
         "stop DOWNLOAD_VELT8_SV",
         2},
        {"DOW_SERV_UNINSTALL.bat",
         {.desinstala = true},
         0,
         Outcome::Done,
         "Aguarde... Desinstalando Servico !\r\n\r\nchamado /UNINSTALL\n",
         true,
         nullptr,
         0},
    };
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("Programa VELT/DOWNLOAD_VELT8_SV"));
    for (const RealBatch& batch : batches) {
        SCOPED_TRACE(batch.file);
        // The program is rewritten for each case to echo its first argument and exit with that
        // case's code; %1 here is filled by QString::arg, not by the batch.
        writeFileBytes(program, QStringLiteral("#!/bin/sh\necho \"chamado $1\"\nexit %1\n")
                                    .arg(batch.programExit)
                                    .toUtf8());
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        SilentNotifier notifier;
        // The batch file is written into the program's folder, and the run below reads it from
        // there.
        core::GERA_BAT_SERVICO(batch.sections, program, QLatin1String(batch.file),
                               QStringLiteral("DOWNLOAD_VELT8_SV"), notifier);
        StandInServices services;
        services.outcome = batch.outcome;

        const Interpreted run = interpret(
            root.filePath(QStringLiteral("Programa VELT/")) + QLatin1String(batch.file), services);
        const QByteArray block =
            batch.success ? oem("         !!!  Operacao concluida com exito  !!!            \r\n")
                          : oem("              !!!  Ocorreram problemas  !!!                \r\n");
        // The file's own bytes, as cmd echoes them: the console's half blocks.
        const QByteArray upper = QByteArray(59, '\xDC') + "\r\n";
        const QByteArray lower = QByteArray(59, '\xDF') + "\r\n";
        // Each run prints an empty line, the middle text, another empty line, and then the three
        // banner lines.
        EXPECT_EQ(run.output, "\r\n" + oem(batch.middle) + "\r\n" + upper + block + lower);
        EXPECT_EQ(run.exitCode, batch.exitCode);
        // Only the start and stop files reach the service control, once each; install and
        // uninstall make no call.
        EXPECT_EQ(services.calls, batch.serviceCall
                                      ? QStringList{QString::fromUtf8(batch.serviceCall)}
                                      : QStringList());
    }
}

} // namespace
